"""Helpers shared by the packaging checks."""

import shutil


def require_tool(name, package):
    path = shutil.which(name)
    if not path:
        raise RuntimeError("%s not found: install the Debian package %s (scripts/setup.sh --tests)"
                           % (name, package))
    return path
