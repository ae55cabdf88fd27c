#!/usr/bin/env bash
# bench/load.sh: HTTPS load on brightlake-server with wrk, on loopback, beside nginx serving a static
# file of the same size over HTTPS with the server's own certificate, in the same run.
#
# Cases: login by _id (Login_VOR_Test type 1), a video-gated grant (type 4, a write transaction
# with ledger rows) and the trophy ranking's top 100 among 10,000 ranked players (Brightlake_Get,
# asked by as many ranked players as the login case has, spread over the whole order; it carries
# ratio_to_login, against the mean of the login case run again just before and just after it),
# each on SQLite and on PostgreSQL. The server has 4 threads, nginx 4 workers,
# wrk 4 threads and 64 connections. Requests spread over many registered players, so the grant's
# daily cap is never what is measured. Prints one JSON object per case on its own line, e.g.
#   {"case": "login-sqlite", "rps": ..., "p50_ms": ..., "p99_ms": ..., "nginx_rps": ..., ...}
# The SQLite grant case also carries sqlite_commit_rps: the commit rate of a bare single-row
# update with the store's settings (bench/server_bench.cpp), measured in this run on the same disk.
# The PostgreSQL grant case carries pg_commit_rps likewise: one connection committing a one-row
# update in a loop, on a database of the same cluster.
# The login case runs again with the operator's console open on its metrics page, as that page's
# script reads it (a logged-in session fetching /metrics.txt once a second); its line carries
# rps_ratio and p99_ratio against the mean of the case without the console just before and just
# after it, in the same run.
#
# Needs wrk, nginx and curl: bash scripts/install-deps.sh --bench. Progress goes to stderr.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build/release
duration=10
warmup=2
threads=4
connections=64
players=256
stores="sqlite postgres"
cases="login console grant rank"
keep=0

usage() {
    cat <<EOF
usage: bench/load.sh [options]
  --build DIR        build folder (Release; configured and built here if needed) [build/release]
  --duration SEC     seconds of load per measured run [$duration]
  --warmup SEC       seconds of load before each measured run [$warmup]
  --connections N    wrk connections [$connections]
  --players N        players the requests spread over [$players]
  --stores LIST      "sqlite postgres", or one of them [$stores]
  --cases LIST       which of "$cases" to run (console runs login too) [all]
  --keep             keep the work folder (logs, databases) and print its path
EOF
}

while [ $# -gt 0 ]; do
    case "$1" in
        --build) build=$(cd "$2" 2>/dev/null && pwd || echo "$2"); shift 2 ;;
        --duration) duration=$2; shift 2 ;;
        --warmup) warmup=$2; shift 2 ;;
        --connections) connections=$2; shift 2 ;;
        --players) players=$2; shift 2 ;;
        --stores) stores=$2; shift 2 ;;
        --cases) cases=$2; shift 2 ;;
        --keep) keep=1; shift ;;
        -h | --help) usage; exit 0 ;;
        *) echo "load.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
    esac
done

say() { echo "load.sh: $*" >&2; }
die() { say "$*"; exit 1; }

for tool in wrk nginx curl; do
    command -v "$tool" >/dev/null 2>&1 || die "$tool is missing; run: bash scripts/install-deps.sh --bench"
done

# ---- build ----------------------------------------------------------------------------------------
if [ ! -f "$build/CMakeCache.txt" ]; then
    gen=()
    command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release "${gen[@]}" >/dev/null
fi
grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt" ||
    say "warning: $build is not a Release build; its figures are not worth quoting"
cmake --build "$build" --target brightlake-server -j 4 >/dev/null ||
    die "build failed: cmake --build $build --target brightlake-server"
# The bare commit benchmark links the game library too; a tree mid-edit elsewhere need not stop us.
if ! cmake --build "$build" --target server_bench -j 4 >/dev/null 2>&1; then
    [ -x "$build/server_bench" ] || die "build failed: cmake --build $build --target server_bench"
    say "warning: server_bench did not rebuild; using the one already built"
fi
server_bin=$build/brightlake-server

# ---- work folder and the processes we start -------------------------------------------------------
work=$(mktemp -d "${TMPDIR:-/tmp}/brightlake-load-XXXXXX")
chmod 755 "$work"  # nginx's workers and PostgreSQL may run as nobody.
started=()
cleanup() {
    local pid
    for pid in "${started[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${started[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    if [ "$keep" = 1 ]; then
        say "work folder kept: $work"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A loopback port nobody listens on (another process may still take it; start-up then fails loudly).
# Below the ephemeral range, where the clients' own connections (curl's, wrk's) take their ports.
free_port() {
    local port low
    low=$(awk '{print $1}' /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 32768)
    [ "$low" -gt 11000 ] 2>/dev/null || low=32768
    for _ in $(seq 50); do
        port=$((10000 + RANDOM % (low - 10000)))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return
        fi
    done
    die "no free loopback port found"
}

# Runs a command as nobody when we are root (PostgreSQL refuses root), directly otherwise.
as_service_user() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups -- "$@"
    else
        "$@"
    fi
}

wait_until() {  # wait_until SECONDS DESCRIPTION COMMAND...
    local seconds=$1 what=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || die "timed out waiting for $what"
        sleep 0.1
    done
}

# ---- PostgreSQL: a throwaway cluster with the default durability settings -------------------------
pg_conninfo=""
pg_bare_conninfo=""
start_postgres() {
    local bin
    bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
    [ -n "$bin" ] || die "no /usr/lib/postgresql/*/bin; run scripts/install-deps.sh"
    mkdir -p "$work/pg"
    [ "$(id -u)" -ne 0 ] || chown nobody "$work/pg"
    as_service_user "$bin/initdb" -D "$work/pg/data" -A trust -U postgres -E UTF8 --locale=C \
        --no-instructions >"$work/pg-initdb.log" 2>&1 || die "initdb failed: $(cat "$work/pg-initdb.log")"
    local port
    port=$(free_port)
    as_service_user "$bin/postgres" -D "$work/pg/data" -p "$port" -k "$work/pg" \
        -c listen_addresses=127.0.0.1 -c max_connections=50 >"$work/pg.log" 2>&1 &
    started+=($!)
    wait_until 30 "PostgreSQL" "$bin/pg_isready" -q -h 127.0.0.1 -p "$port"
    "$bin/createdb" -h 127.0.0.1 -p "$port" -U postgres brightlake || die "createdb failed"
    "$bin/createdb" -h 127.0.0.1 -p "$port" -U postgres bare || die "createdb failed"
    pg_conninfo="host=127.0.0.1 port=$port dbname=brightlake user=postgres"
    pg_bare_conninfo="host=127.0.0.1 port=$port dbname=bare user=postgres"
}

# ---- the server -----------------------------------------------------------------------------------
# Grant 19 (a level-clear red packet) with a cap that a run never reaches for one player. What is
# measured is the ledger's commit path, so video pacing and the one-packet-per-stage rule are off:
# with them on, nearly every request would be a refusal that writes nothing. Every player is
# registered from one address and device, so their limits are lifted too.
cat >"$work/rules.json" <<'EOF'
{"grants": {"19": {"amountFen": 30, "dailyCap": 10000}},
 "videos": {"pacing": false}, "play": {"packetRule": false},
 "registrations": {"perAddress": 1000000, "perDevice": 1000000}}
EOF

server_pid=""
server_url=""
server_ca=""
server_dir=""
console_url=""
start_server() {  # start_server STORE
    local store=$1
    server_dir=$work/server-$store
    [ -s "$work/metrics-token" ] || od -An -tx1 -N16 /dev/urandom | tr -d ' \n' >"$work/metrics-token"
    if [ ! -s "$work/console-password" ]; then
        od -An -tx1 -N16 /dev/urandom | tr -d ' \n' >"$work/console-password"
        "$server_bin" --hash-admin-password <"$work/console-password" >"$work/console-hash"
    fi
    local args=(--data-dir "$server_dir" --port 0 --threads "$threads" --rules-file "$work/rules.json"
                --metrics-token-file "$work/metrics-token"
                --admin-port 0 --admin-operators "bench=$(cat "$work/console-hash")"
                # Every wrk connection comes from 127.0.0.1 at once: lift the caps per address.
                --max-handshaking-per-address 65536 --max-connections-per-address 65536)
    if [ "$store" = postgres ]; then
        args+=(--store postgres --pg "$pg_conninfo")
    fi
    "$server_bin" "${args[@]}" >"$work/server-$store.out" 2>"$work/server-$store.log" &
    server_pid=$!
    started+=("$server_pid")
    wait_until 60 "brightlake-server ($store); its log: $work/server-$store.log" \
        grep -q '^listening on ' "$work/server-$store.out"
    local address
    address=$(sed -n 's/^listening on //p' "$work/server-$store.out")
    server_url="https://$address"
    server_ca=$(sed -n 's/^ca file: //p' "$work/server-$store.out")
    console_url="https://$(sed -n 's/^console at //p' "$work/server-$store.out")"
}

# The console's metrics page, open: logs in, loads the page, then reads the metrics once a second
# as its script does, until killed.
console_pid=""
start_console_poll() {
    local jar=$work/console-cookies
    curl -sS --cacert "$server_ca" -c "$jar" -o /dev/null -H "Origin: $console_url" \
        --data-urlencode name=bench --data-urlencode "password=$(cat "$work/console-password")" "$console_url/login"
    curl -sS --cacert "$server_ca" -b "$jar" -o /dev/null "$console_url/metrics"
    (
        while :; do
            curl -sS --cacert "$server_ca" -b "$jar" -o /dev/null "$console_url/metrics.txt" || true
            sleep 1
        done
    ) >/dev/null 2>&1 &
    console_pid=$!
    started+=("$console_pid")
}
stop_console_poll() {
    kill -TERM "$console_pid" 2>/dev/null || true
    wait "$console_pid" 2>/dev/null || true
}

stop_server() {
    kill -TERM "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
}

login_query="platform=dev&release=0&ecpm=0&os=android&version=1.1.3&device_type=pc&device_id=load"

post() {  # post PATH_AND_QUERY: the reply body
    curl -sS --fail --cacert "$server_ca" -X POST "$server_url$1"
}

register_players() {  # Writes the new players' ids to $work/ids-STORE, one a line.
    local store=$1 i body id
    : >"$work/ids-$store"
    for i in $(seq "$players"); do
        body=$(post "/Login_VOR_Test?_id=&$login_query&type=11&code=dev:$(printf '%032x' "$i")")
        id=$(grep -oE '"_id": ?"[0-9a-f]{32}"' <<<"$body" | grep -oE '[0-9a-f]{32}' || true)
        [ -n "$id" ] || die "registration $i failed: $body"
        echo "$id" >>"$work/ids-$store"
    done
}

# ---- nginx: the same certificate, as many workers as the server has threads -----------------------
nginx_url=""
start_nginx() {
    mkdir -p "$work/nginx/html" "$work/nginx/tmp"
    chmod 755 "$work/nginx" "$work/nginx/html"
    local port
    port=$(free_port)
    cat >"$work/nginx/nginx.conf" <<EOF
worker_processes $threads;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 1024; }
http {
    access_log off;
    default_type application/json;
    keepalive_requests 100000000;
    keepalive_timeout 60s;
    client_body_temp_path $work/nginx/tmp/body;
    proxy_temp_path $work/nginx/tmp/proxy;
    fastcgi_temp_path $work/nginx/tmp/fastcgi;
    uwsgi_temp_path $work/nginx/tmp/uwsgi;
    scgi_temp_path $work/nginx/tmp/scgi;
    server {
        listen 127.0.0.1:$port ssl;
        ssl_certificate $1;
        ssl_certificate_key $2;
        ssl_protocols TLSv1.2 TLSv1.3;
        root $work/nginx/html;
    }
}
EOF
    nginx -e "$work/nginx/error.log" -p "$work/nginx" -c "$work/nginx/nginx.conf" -t >/dev/null 2>&1 ||
        die "nginx configuration refused: $(nginx -e "$work/nginx/error.log" -p "$work/nginx" -c "$work/nginx/nginx.conf" -t 2>&1)"
    nginx -e "$work/nginx/error.log" -p "$work/nginx" -c "$work/nginx/nginx.conf" &
    started+=($!)
    nginx_url="https://127.0.0.1:$port"
    wait_until 30 "nginx" curl -sk -o /dev/null "$nginx_url/"
}

# ---- wrk ------------------------------------------------------------------------------------------
# With LOAD_IDS the script spreads requests over the players (each wrk thread starting elsewhere in
# the list); without it wrk sends its one static request. done() prints one JSON line.
cat >"$work/load.lua" <<'EOF'
local ids_file = os.getenv("LOAD_IDS")
if ids_file then
    local ids = {}
    for line in io.lines(ids_file) do ids[#ids + 1] = line end
    local prefix, suffix = os.getenv("LOAD_PREFIX"), os.getenv("LOAD_SUFFIX")
    local next_thread = 0
    function setup(thread)
        thread:set("start", next_thread * 7919)
        next_thread = next_thread + 1
    end
    local counter = nil
    function request()
        counter = (counter or tonumber(start) or 0) + 1
        return wrk.format("POST", prefix .. ids[(counter % #ids) + 1] .. suffix)
    end
end
function done(summary, latency, requests)
    local e = summary.errors
    io.write(string.format(
        '{"requests": %d, "duration_us": %d, "errors": %d, "status_errors": %d, "p50_us": %d, "p99_us": %d}\n',
        summary.requests, summary.duration, e.connect + e.read + e.write + e.timeout, e.status,
        latency:percentile(50), latency:percentile(99)))
end
EOF

run_wrk() {  # run_wrk URL SECONDS [ENV...]: wrk's JSON line
    local url=$1 seconds=$2
    shift 2
    env "$@" wrk -t "$threads" -c "$connections" -d "${seconds}s" --timeout 5s -s "$work/load.lua" "$url" |
        grep '^{"requests"'
}

field() {  # field JSON NAME
    grep -oE "\"$2\": ?-?[0-9.]+" <<<"$1" | grep -oE -- '-?[0-9.]+$'
}

# ---- the bare commit rate -------------------------------------------------------------------------
commit_rps() {  # commit_rps STORE: the bare commit rate of that store's database
    local filter=BM_BareSqliteCommit
    [ "$1" != postgres ] || filter=BM_BarePgCommit
    BRIGHTLAKE_BENCH_DIR=$work BRIGHTLAKE_BENCH_PG=$pg_bare_conninfo "$build/server_bench" \
        --benchmark_filter="$filter" --benchmark_format=json 2>/dev/null |
        grep -oE '"items_per_second": ?[0-9.e+]+' | head -n 1 | awk -F': ?' '{printf "%.0f", $2}'
}

# Metrics' count of one function and outcome ("ok", "refused"...), summed over its series.
metric_count() {  # metric_count FUNCTION OUTCOME
    curl -sS --cacert "$server_ca" -H "Authorization: Bearer $(cat "$work/metrics-token")" "$server_url/metrics" |
        grep -E "^brightlake_requests_total\{function=\"$1\",outcome=\"$2\"\}" | awk '{s += $2} END {print s + 0}'
}

# ---- the cases ------------------------------------------------------------------------------------
run_case() {  # run_case NAME STORE QUERY_SUFFIX [console [PREFIX [IDS_FILE]]]; PREFIX: "/Function?idkey="
    local name=$1 store=$2 suffix=$3 console=${4:-} prefix=${5:-/Login_VOR_Test?_id=} ids=${6:-$work/ids-$store}
    local function=${prefix#/}
    function=${function%%\?*}
    local first
    first=$(head -n 1 "$ids")
    # The static file is as large as the reply the case measures.
    post "$prefix$first&$suffix" >"$work/nginx/html/record.json"
    local size
    size=$(wc -c <"$work/nginx/html/record.json")

    run_wrk "$nginx_url/record.json" "$warmup" >/dev/null
    local static
    static=$(run_wrk "$nginx_url/record.json" "$duration")

    # The disk is shared with whatever else the machine does: take the bare commit rate right
    # before and right after the grant run, and compare with their mean.
    local commit_before=""
    [ "$name" != "grant-$store" ] || commit_before=$(commit_rps "$store")
    local before_refused
    before_refused=$(metric_count "$function" refused)
    local vars=(LOAD_IDS="$ids" LOAD_PREFIX="$prefix" LOAD_SUFFIX="&$suffix")
    [ -z "$console" ] || start_console_poll
    run_wrk "$server_url/" "$warmup" "${vars[@]}" >/dev/null
    local measured
    measured=$(run_wrk "$server_url/" "$duration" "${vars[@]}")
    [ -z "$console" ] || stop_console_poll
    local refused=$(($(metric_count "$function" refused) - before_refused))

    local rps nginx_rps
    rps=$(awk -v r="$(field "$measured" requests)" -v d="$(field "$measured" duration_us)" 'BEGIN {printf "%.0f", r / d * 1e6}')
    nginx_rps=$(awk -v r="$(field "$static" requests)" -v d="$(field "$static" duration_us)" 'BEGIN {printf "%.0f", r / d * 1e6}')
    local line
    line=$(awk -v c="$name" -v rps="$rps" -v n="$nginx_rps" -v size="$size" -v refused="$refused" \
        -v p50="$(field "$measured" p50_us)" -v p99="$(field "$measured" p99_us)" \
        -v np99="$(field "$static" p99_us)" \
        -v err="$(($(field "$measured" errors) + $(field "$measured" status_errors)))" \
        -v nerr="$(($(field "$static" errors) + $(field "$static" status_errors)))" \
        'BEGIN {printf "{\"case\": \"%s\", \"rps\": %d, \"p50_ms\": %.3f, \"p99_ms\": %.3f, \"nginx_rps\": %d, \"nginx_p99_ms\": %.3f, \"ratio_to_nginx\": %.3f, \"reply_bytes\": %d, \"errors\": %d, \"refused\": %d, \"nginx_errors\": %d",
                c, rps, p50 / 1000, p99 / 1000, n, np99 / 1000, (n > 0 ? rps / n : 0), size, err, refused, nerr}')
    if [ "$name" = "grant-$store" ]; then
        local commit_after
        commit_after=$(commit_rps "$store")
        local prefix=sqlite
        [ "$store" != postgres ] || prefix=pg
        line+=$(awk -v rps="$rps" -v a="$commit_before" -v b="$commit_after" -v p="$prefix" \
            'BEGIN {c = (a + b) / 2; printf ", \"%s_commit_rps\": %d, \"%s_commit_rps_before_after\": [%d, %d], \"ratio_to_commit\": %.3f", p, c, p, a, b, (c > 0 ? rps / c : 0)}')
    fi
    echo "$line}"
}

# ---- the ranking: players with trophies of this period ---------------------------------------------
ranked=10000
rank_players() {  # rank_players STORE: $ranked more players, each with one run of its own total
    local store=$1 i config=$work/rank-$store.curl
    : >"$config"
    for i in $(seq "$ranked"); do
        printf 'url = "%s/Login_VOR_Test?_id=&%s&type=11&code=dev:%032x"\n' "$server_url" "$login_query" \
            $((1000000 + i)) >>"$config"
    done
    # One curl, many transfers at once over kept connections: the set of ids is what counts.
    curl -sS --no-progress-meter --fail --parallel --parallel-max 16 --cacert "$server_ca" -X POST -K "$config" |
        grep -oE '"_id": ?"[0-9a-f]{32}"' | grep -oE '[0-9a-f]{32}' | sort -u >"$work/rank-ids-$store"
    [ "$(wc -l <"$work/rank-ids-$store")" -eq "$ranked" ] ||
        die "ranking: $(wc -l <"$work/rank-ids-$store") of $ranked players registered"
    awk -v url="$server_url" '{printf "url = \"%s/Brightlake_Update?userid=%s&plat=dev&addtrophy=%d&mesid=load-%d\"\n", url, $1, NR, NR}' \
        "$work/rank-ids-$store" >"$config"
    local ok
    ok=$(curl -sS --no-progress-meter --fail --parallel --parallel-max 16 --cacert "$server_ca" -X POST -K "$config" |
        grep -oE '"myrank": ?[1-9][0-9]*' | wc -l)
    [ "$ok" -eq "$ranked" ] || die "ranking: $ok of $ranked runs ranked"
}

wants() { [[ " $cases " == *" $1 "* ]]; }

first_store=1
for store in $stores; do
    case "$store" in
        sqlite) ;;
        postgres) start_postgres ;;
        *) die "unknown store $store (sqlite or postgres)" ;;
    esac
    say "$store: starting the server and registering $players players"
    start_server "$store"
    register_players "$store"
    if [ "$first_store" = 1 ]; then
        start_nginx "$server_dir/tls/server.pem" "$server_dir/tls/server-key.pem"
        first_store=0
    fi
    if wants login || wants console; then
        say "$store: login by _id"
        plain=$(run_case "login-$store" "$store" "$login_query&type=1")
        echo "$plain"
    fi
    if wants console; then
        say "$store: login by _id with the console's metrics page open, then again without"
        with=$(run_case "login-$store-console" "$store" "$login_query&type=1" console)
        again=$(run_case "login-$store-again" "$store" "$login_query&type=1")
        echo "$again"
        # Against the mean of the runs without, just before and just after: the machine's own drift
        # (other work on it) then weighs on both sides alike.
        echo "$with" | sed 's/}$//' | tr -d '\n'
        awk -v a="$(field "$plain" rps)" -v a2="$(field "$again" rps)" -v b="$(field "$with" rps)" \
            -v pa="$(field "$plain" p99_ms)" -v pa2="$(field "$again" p99_ms)" -v pb="$(field "$with" p99_ms)" \
            'BEGIN {r = (a + a2) / 2; p = (pa + pa2) / 2;
                    printf ", \"rps_ratio\": %.3f, \"p99_ratio\": %.3f}\n", (r > 0 ? b / r : 0), (p > 0 ? pb / p : 0)}'
    fi
    if wants grant; then
        say "$store: grant"
        run_case "grant-$store" "$store" "$login_query&type=4&from=19"
    fi
    if wants rank; then
        say "$store: ranking ($ranked ranked players)"
        rank_players "$store"
        # As many askers as the login case has: asked by all 10,000 in turn, nearly every request
        # would also read its player's record afresh (the server keeps the parsed records of a few
        # thousand), which the login it is compared with never does.
        awk -v step=$((ranked / players > 0 ? ranked / players : 1)) -v n="$players" 'NR % step == 0 && ++k <= n' \
            "$work/rank-ids-$store" >"$work/rank-askers-$store"
        login_before=$(run_case "login-$store" "$store" "$login_query&type=1")
        rank=$(run_case "rank-$store" "$store" "plat=dev&limit=100" "" "/Brightlake_Get?userid=" "$work/rank-askers-$store")
        login_after=$(run_case "login-$store" "$store" "$login_query&type=1")
        echo "$rank" | sed 's/}$//' | tr -d '\n'
        awk -v r="$(field "$rank" rps)" -v a="$(field "$login_before" rps)" -v b="$(field "$login_after" rps)" \
            -v pa="$(field "$login_before" p99_ms)" -v pb="$(field "$login_after" p99_ms)" \
            'BEGIN {l = (a + b) / 2;
                    printf ", \"login_rps\": %d, \"login_rps_before_after\": [%d, %d], \"login_p99_ms_before_after\": [%.3f, %.3f], \"ratio_to_login\": %.3f}\n",
                           l, a, b, pa, pb, (l > 0 ? r / l : 0)}'
    fi
    stop_server
done
