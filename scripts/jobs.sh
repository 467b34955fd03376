# Sourced by the test scripts: tolvirakJobs prints the number of parallel
# jobs, TOLVIRAK_JOBS when set (a positive number), else the processors, at
# most 4.
tolvirakJobs() {
    if [ -n "${TOLVIRAK_JOBS:-}" ]; then
        if [[ ! $TOLVIRAK_JOBS =~ ^[1-9][0-9]*$ ]]; then
            echo "TOLVIRAK_JOBS must be a positive number, not \"$TOLVIRAK_JOBS\"" >&2
            return 2
        fi
        echo "$TOLVIRAK_JOBS"
        return
    fi
    local count
    count=$(nproc 2>/dev/null || echo 2)
    [ "$count" -gt 4 ] && count=4
    echo "$count"
}
