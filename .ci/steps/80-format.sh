#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The sources' form: clang-format-14 (.clang-format) would change nothing,
# and every C++ source, script and CMake file carries its
# SPDX-License-Identifier line near its top. scripts/format fixes the first,
# scripts/format --add-spdx the second.
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/deps clang-format-14
scripts/format --check
