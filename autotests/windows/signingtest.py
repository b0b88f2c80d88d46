#!/usr/bin/python3
"""scripts/sign-windows.sh with a throw-away certificate that the test makes: the signature
verifies against that certificate, the signed program still starts and ends normally under Wine,
and nothing is signed that is not the build its checksum names, or with a wrong password.
"""

import argparse
import os
import secrets
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testlib"))
import x11_close_window  # noqa: E402

ARGS = None
NAME = "vexa-plate-importer.exe"
WINDOW_TITLE = "Tessaron VEXA2 Plate Importer"


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, **kwargs)


class SigningTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="signing-")
        cls.password = secrets.token_urlsafe(16)
        key, certificate = (os.path.join(cls.work, name) for name in ("key.pem", "cert.pem"))
        cls.certificate = certificate
        cls.pkcs12 = os.path.join(cls.work, "signer.p12")
        made = run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-sha256", "-days", "2",
                    "-nodes", "-keyout", key, "-out", certificate,
                    "-subj", "/CN=Throw-away Test Signer/O=Plate Importer Tests",
                    "-addext", "extendedKeyUsage=codeSigning",
                    "-addext", "keyUsage=critical,digitalSignature"])
        assert made.returncode == 0, made.stderr
        # The password reaches openssl through its environment, as it reaches the script.
        exported = run(["openssl", "pkcs12", "-export", "-inkey", key, "-in", certificate,
                        "-out", cls.pkcs12, "-passout", "env:SIGNING_TEST_PASSWORD"],
                       env=dict(os.environ, SIGNING_TEST_PASSWORD=cls.password))
        assert exported.returncode == 0, exported.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        # The built executable with the checksum file that scripts/build-windows.sh writes.
        self.folder = tempfile.mkdtemp(dir=self.work)
        self.unsigned = os.path.join(self.folder, NAME)
        shutil.copy(ARGS.executable, self.unsigned)
        run(["sh", "-c", "sha256sum %s > %s.sha256" % (NAME, NAME)], cwd=self.folder, check=True)
        self.signed = os.path.join(self.folder, "signed", NAME)

    def sign(self, **settings):
        env = {key: value for key, value in os.environ.items()
               if not key.startswith("PLATEIMPORTER_SIGN_")}
        env["PLATEIMPORTER_SIGN_PKCS12"] = self.pkcs12
        env.update(settings)
        return run([os.path.join(ARGS.source_dir, "scripts", "sign-windows.sh"), self.unsigned],
                   env=env)

    def assert_verified(self):
        verified = run(["osslsigncode", "verify", "-CAfile", self.certificate, "-in", self.signed])
        self.assertEqual(verified.returncode, 0, verified.stdout + verified.stderr)
        self.assertIn("Subject: /CN=Throw-away Test Signer", verified.stdout)
        self.assertIn("Signature verification: ok", verified.stdout)
        checked = run(["sha256sum", "--check", NAME + ".sha256"], cwd=os.path.dirname(self.signed))
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)

    def test_password_from_a_file_or_the_environment(self):
        password_file = os.path.join(self.work, "password")
        with open(password_file, "w") as f:
            f.write(self.password)
        for label, settings in (("file", {"PLATEIMPORTER_SIGN_PASSWORD_FILE": password_file}),
                                ("environment", {"PLATEIMPORTER_SIGN_PASSWORD": self.password})):
            with self.subTest(label):
                signed = self.sign(**settings)
                self.assertEqual(signed.returncode, 0, signed.stderr)
                self.assertNotIn(self.password, signed.stdout + signed.stderr)
                self.assert_verified()
                # The signature is all that was added: without it the unsigned build comes back.
                stripped = os.path.join(self.work, "stripped.exe")
                removed = run(["osslsigncode", "remove-signature", "-in", self.signed,
                               "-out", stripped])
                self.assertEqual(removed.returncode, 0, removed.stderr)
                with open(stripped, "rb") as a, open(self.unsigned, "rb") as b:
                    self.assertTrue(a.read() == b.read(), "the signed file is more than signed")
                os.remove(stripped)

    def test_nothing_signed_with_a_wrong_password(self):
        signed = self.sign(PLATEIMPORTER_SIGN_PASSWORD="not " + self.password)
        self.assertNotEqual(signed.returncode, 0)
        self.assertEqual(os.listdir(os.path.dirname(self.signed)), [])

    def test_nothing_signed_that_its_checksum_does_not_name(self):
        with open(self.unsigned, "ab") as f:
            f.write(b"\0")
        signed = self.sign(PLATEIMPORTER_SIGN_PASSWORD=self.password)
        self.assertNotEqual(signed.returncode, 0)
        self.assertIn("does not match", signed.stderr)
        self.assertFalse(os.path.exists(self.signed))

    def test_the_signed_program_runs_under_wine(self):
        signed = self.sign(PLATEIMPORTER_SIGN_PASSWORD=self.password)
        self.assertEqual(signed.returncode, 0, signed.stderr)
        working = tempfile.mkdtemp(dir=self.work)
        # As a user starts it: with Qt's own choice of platform (Windows'), not the tests'.
        env = {key: value for key, value in os.environ.items()
               if not key.startswith(("QT_", "WINEQT_"))}
        wizard = subprocess.Popen([ARGS.wine_run, self.signed], cwd=working, env=env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        try:
            found = run(["timeout", "120", "xdotool", "search", "--sync", "--onlyvisible",
                         "--name", "^%s$" % WINDOW_TITLE])
            self.assertEqual(found.returncode, 0, "no window appeared: " + found.stderr)
            window = int(found.stdout.split()[0])
            logs = [name for name in os.listdir(working) if name.endswith("_updateLog.log")]
            self.assertEqual(len(logs), 1, os.listdir(working))
            with open(os.path.join(working, logs[0]), "rb") as f:
                self.assertIn(b"\r\nLog file init...\r\n", f.read())
            x11_close_window.close_like_window_manager(None, window)
            self.assertEqual(wizard.wait(60), 0)
        finally:
            if wizard.poll() is None:
                wizard.kill()
                wizard.wait()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--executable", required=True)
    parser.add_argument("--wine-run", required=True, help="cmake/wine-run.sh")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
