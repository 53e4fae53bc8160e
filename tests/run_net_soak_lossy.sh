#!/usr/bin/env bash
# The short soak of run_net_soak.sh over a bad link: 80 ms each way and 5%
# lost. Registered disabled: over such a link a peer goes out of sync now
# and then (docs/quality.md, 8; issue 21); enable it with that fix.
# $1: the path of the quillfray executable.
SOAK_LINK="--delay 80 --loss 5" exec bash "$(dirname "$0")/run_net_soak.sh" "$@"
