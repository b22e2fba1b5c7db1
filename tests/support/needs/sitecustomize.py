# SPDX-License-Identifier: MIT
"""Python loads this before each end-to-end script (CMake puts its folder on
PYTHONPATH): a script whose tools are not installed stops at once with
ctest's skip code (77) and names them, so a build without them (a package
built with only its build dependencies) passes what it can run."""
import os
import shutil
import sys

# What each script runs besides kadrune-cli and python; the cli scripts make
# their files with sox through e2e.py.
_SOX = ["sox", "soxi"]
NEEDS = {
    "e2e.py": _SOX, "e2e_batch.py": _SOX, "interrupts.py": _SOX, "language_e2e.py": _SOX,
    "metadata_e2e.py": _SOX, "smooth_e2e.py": _SOX, "trim_e2e.py": _SOX,
    "scripting_e2e.py": _SOX, "layout_e2e.py": _SOX, "memory_e2e.py": _SOX,
    "odd_files_e2e.py": _SOX, "formats_e2e.py": _SOX, "play_e2e.py": _SOX,
    "harden_e2e.py": _SOX + ["mount", "umount"],
    "loudness_e2e.py": _SOX + ["ffmpeg"],
    "large_e2e.py": _SOX + ["ffprobe"],
    "convert_e2e.py": ["soxi", "ffmpeg", "ffprobe"],
    "apply_e2e.py": ["parallel"], "readme_e2e.py": ["parallel"],
    "install_check.py": ["appstreamcli", "desktop-file-validate", "groff", "readelf",
                         "gtk-update-icon-cache", "update-desktop-database"],
    "cluster_e2e.py": ["munged", "slurmctld", "slurmd", "sbatch", "scancel", "scontrol", "sinfo"],
    "package_e2e.py": ["dpkg-buildpackage", "dh", "lintian", "apt-get", "dpkg-checkbuilddeps"],
}

_script = os.path.basename(sys.argv[0]) if sys.argv and sys.argv[0] else ""
_missing = [t for t in NEEDS.get(_script, []) if shutil.which(t) is None]
if _missing:
    print("skipped: %s not installed" % ", ".join(_missing), flush=True)
    # Raising SystemExit while site loads is a fatal error of its own.
    os._exit(77)

# Debian's own hook, which this file shadows.
try:
    import apport_python_hook
except ImportError:
    pass
else:
    apport_python_hook.install()
