#!/usr/bin/env bash
# The short soak of run_net_soak.sh over a bad link: 80 ms each way and 5%
# lost, where frames arrive late, lost and in bunches.
# $1: the path of the quillfray executable.
SOAK_LINK="--delay 80 --loss 5" exec bash "$(dirname "$0")/run_net_soak.sh" "$@"
