#!/bin/sh
# Carried as the uninstaller while the build has none: says so and changes nothing.
echo "uninstall: this build carries no uninstaller; nothing was removed" >&2
exit 1
