#!/usr/bin/python3
"""Two builds of the same source with scripts/build-windows.sh, in two folders and at two times,
give the same executable, byte for byte, and the same checksum file beside it.

Neither names a folder of the machine that built it. The first build is made from this checkout, which says the time of its last commit; the second
from a copy of its files (as a source archive unpacks, every file with a new modification time)
in a folder of another length, with that time given as SOURCE_DATE_EPOCH. Neither is given a
certificate, so each says in one line that it stays unsigned.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import pefile

ARGS = None
EXECUTABLE = os.path.join("src", "vexa-plate-importer.exe")


def source_files(root):
    """What the checkout holds, committed or not, without what git ignores (the build trees)."""
    listing = subprocess.run(["git", "-C", root, "ls-files", "-z", "--cached", "--others",
                              "--exclude-standard"], check=True, capture_output=True).stdout
    return [name for name in listing.decode().split("\0")
            if name and os.path.isfile(os.path.join(root, name))]


def copy_source(root, destination):
    for name in source_files(root):
        target = os.path.join(destination, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy(os.path.join(root, name), target)  # a new modification time


def build(source, build_dir, log_path, source_date_epoch=None):
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("SOURCE_DATE_EPOCH", "PLATEIMPORTER_SIGN_"))}
    if source_date_epoch is not None:
        env["SOURCE_DATE_EPOCH"] = source_date_epoch
    env["BUILD_DIR"] = build_dir
    with open(log_path, "w") as log:
        result = subprocess.run([os.path.join(source, "scripts", "build-windows.sh"),
                                 "-DBUILD_TESTING=OFF"],
                                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=log, text=True)
        log.write(result.stdout)
    if result.returncode != 0:
        raise AssertionError("scripts/build-windows.sh failed; see %s" % log_path)
    return result.stdout


def read(path):
    with open(path, "rb") as f:
        return f.read()


class ReproducibleBuildTest(unittest.TestCase):
    def test_two_builds_give_the_same_bytes(self):
        root = ARGS.source_dir
        epoch = subprocess.run(["git", "-C", root, "log", "-1", "--format=%ct"], check=True,
                               capture_output=True, text=True).stdout.strip()
        work = tempfile.mkdtemp(prefix="reproducible-", dir=ARGS.work_dir)
        try:
            first_build = os.path.join(work, "a")
            first_output = build(root, first_build, os.path.join(work, "a.log"))
            # Later, elsewhere, from an unpacked copy.
            time.sleep(2)
            second_source = os.path.join(work, "second-source-in-a-longer-folder")
            copy_source(root, second_source)
            second_build = os.path.join(work, "second-build-folder-of-another-length")
            second_output = build(second_source, second_build, os.path.join(work, "b.log"),
                                  source_date_epoch=epoch)

            first = read(os.path.join(first_build, EXECUTABLE))
            second = read(os.path.join(second_build, EXECUTABLE))
            if first != second:
                differing = [i for i in range(min(len(first), len(second)))
                             if first[i] != second[i]]
                self.fail("the executables differ: %d and %d bytes, %d bytes differ, the first at "
                          "%s" % (len(first), len(second), len(differing),
                                  [hex(i) for i in differing[:8]]))
            for folder in (first_build, second_build):
                checksum = os.path.join(folder, EXECUTABLE + ".sha256")
                self.assertEqual(subprocess.run(["sha256sum", "--check", "--status",
                                                 os.path.basename(checksum)],
                                                cwd=os.path.dirname(checksum)).returncode, 0,
                                 "%s does not match its executable" % checksum)
            self.assertEqual(read(os.path.join(first_build, EXECUTABLE + ".sha256")),
                             read(os.path.join(second_build, EXECUTABLE + ".sha256")))

            # Nothing names a folder of this machine: not the source, not the build, not the
            # toolchain that the static Qt came from (assertions carry source file names, in
            # UTF-8 and, from mingw's assert, in UTF-16).
            toolchain = subprocess.run([os.path.join(root, "scripts", "windows-toolchain.sh")],
                                       capture_output=True, text=True).stdout.strip()
            for folder in (root, second_source, first_build, second_build, toolchain):
                for encoding in ("utf-8", "utf-16-le"):
                    self.assertFalse(folder.encode(encoding) in first,
                                     "the executable names %s (%s)" % (folder, encoding))

            pe = pefile.PE(data=first)
            # The linker's time stamp is the last commit's time; the checksum is that of the bytes.
            self.assertEqual(pe.FILE_HEADER.TimeDateStamp, int(epoch))
            self.assertEqual(pe.OPTIONAL_HEADER.CheckSum, pe.generate_checksum())
            # No Authenticode signature: the security directory is empty.
            security = pe.OPTIONAL_HEADER.DATA_DIRECTORY[
                pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_SECURITY"]]
            self.assertEqual((security.VirtualAddress, security.Size), (0, 0))
            for folder in (first_build, second_build):
                self.assertFalse(os.path.exists(os.path.join(folder, "src", "signed")))
            for output in (first_output, second_output):
                self.assertEqual([line for line in output.splitlines()
                                  if line.startswith("Not signed")],
                                 ["Not signed: no certificate given (PLATEIMPORTER_SIGN_PKCS12; "
                                  "see scripts/sign-windows.sh)."])
        finally:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--source-dir", required=True)
    parser.add_argument("--work-dir", required=True, help="where the two builds are made")
    ARGS, rest = parser.parse_known_args()
    os.makedirs(ARGS.work_dir, exist_ok=True)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
