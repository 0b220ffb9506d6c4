# Throw-away database servers for the tests, on loopback, started by hand (no
# service manager). Source this file, then call start_servers / stop_servers.
# Exports VORNAL_MYSQL_*, VORNAL_PG_* and VORNAL_FB_* for the tests, and for a
# print queue that writes PDF files CUPS_SERVER and VORNAL_CUPS_*.

servers_dir=""

_wait_for() { # command... ; up to 60 s
  for _ in $(seq 1 120); do "$@" >/dev/null 2>&1 && return 0; sleep 0.5; done
  return 1
}

_free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

# The sessions of the user vornal_gbk read and answer in GBK whatever the
# client asks for, as a server set with init_connect='SET NAMES gbk' does
# (init_connect runs for users without SUPER only); everyone else's keep theirs.
_mariadb_gbk() { echo "$1 = IF(USER() LIKE 'vornal\\_gbk@%', 'gbk', @@SESSION.$1)"; }
_mariadb_init_connect="SET $(_mariadb_gbk character_set_client), $(_mariadb_gbk character_set_connection),
  $(_mariadb_gbk character_set_results)"

# The daemon on the data and port of an earlier start_mariadb.
_run_mariadbd() {
  local dir="$servers_dir/mariadb" port; port=$(cat "$servers_dir/mariadb/port")
  mariadbd --no-defaults --datadir="$dir/data" --socket="$dir/sock" --port="$port" \
    --bind-address=127.0.0.1 --user="$(id -un)" --pid-file="$dir/pid" \
    --log-error="$dir/error.log" --skip-name-resolve --init-connect="$_mariadb_init_connect" \
    --tmpdir="$dir/tmp" >/dev/null 2>&1 &
  _wait_for mariadb --no-defaults --socket="$dir/sock" -uroot -e 'select 1' \
    || { echo "MariaDB did not start:"; tail -20 "$dir/error.log"; return 1; }
}

start_mariadb() {
  local dir="$servers_dir/mariadb" port; port=$(_free_port)
  # A temporary folder of its own: installs running at once in one folder
  # take each other's temporary tables.
  mkdir -p "$dir/data" "$dir/tmp"
  echo "$port" >"$dir/port"
  mariadb-install-db --no-defaults --datadir="$dir/data" --tmpdir="$dir/tmp" --user="$(id -un)" \
    --auth-root-authentication-method=socket --skip-test-db >"$dir/install.log" 2>&1
  _run_mariadbd || return 1
  mariadb --no-defaults --socket="$dir/sock" -uroot <<SQL
CREATE DATABASE vornal_test;
CREATE USER 'vornal'@'127.0.0.1' IDENTIFIED BY 'vornal-test-pw';
GRANT ALL ON vornal_test.* TO 'vornal'@'127.0.0.1';
CREATE USER 'vornal_braces'@'127.0.0.1' IDENTIFIED BY 'a;b}c';
GRANT ALL ON vornal_test.* TO 'vornal_braces'@'127.0.0.1';
CREATE USER 'vornal_gbk'@'127.0.0.1' IDENTIFIED BY 'vornal-test-pw';
GRANT ALL ON vornal_test.* TO 'vornal_gbk'@'127.0.0.1';
SQL
  export VORNAL_MYSQL_HOST=127.0.0.1 VORNAL_MYSQL_PORT=$port VORNAL_MYSQL_USER=vornal \
         VORNAL_MYSQL_PASSWORD=vornal-test-pw VORNAL_MYSQL_DATABASE=vornal_test
  # A login whose password holds the characters a connection string must brace.
  export VORNAL_MYSQL_BRACES_USER=vornal_braces
  # A login whose sessions the server forces into GBK (its password is vornal's).
  export VORNAL_MYSQL_GBK_USER=vornal_gbk
}

# A PostgreSQL program, as the user postgres when we are root.
_pg() { # program args...
  local bin run=(); bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
  [ "$(id -u)" -eq 0 ] && run=(runuser -u postgres --)
  "${run[@]}" "$bin/$1" "${@:2}"
}

# The server on the data and port of an earlier start_postgres.
_run_postgres() {
  local dir="$servers_dir/postgres" port; port=$(cat "$servers_dir/postgres/port")
  _pg pg_ctl -D "$dir/data" -l "$dir/server.log" -w \
    -o "-p $port -k $dir -c listen_addresses=127.0.0.1" start >/dev/null
}

start_postgres() {
  local dir="$servers_dir/postgres" port; port=$(_free_port)
  mkdir -p "$dir"
  echo "$port" >"$dir/port"
  [ "$(id -u)" -eq 0 ] && chown postgres "$dir"
  _pg initdb -D "$dir/data" -U postgres --auth=trust -E UTF8 >"$dir/initdb.log" 2>&1
  _run_postgres
  _pg psql -h "$dir" -p "$port" -U postgres -q -v ON_ERROR_STOP=1 <<SQL
CREATE USER vornal PASSWORD 'vornal-test-pw';
CREATE DATABASE vornal_test OWNER vornal;
SQL
  # Password authentication over TCP from here on.
  sed -i 's/^host.*all.*all.*127.0.0.1\/32.*$/host all all 127.0.0.1\/32 scram-sha-256/' "$dir/data/pg_hba.conf"
  _pg pg_ctl -D "$dir/data" reload >/dev/null
  export VORNAL_PG_HOST=127.0.0.1 VORNAL_PG_PORT=$port VORNAL_PG_USER=vornal \
         VORNAL_PG_PASSWORD=vornal-test-pw VORNAL_PG_DATABASE=vornal_test
}

# The server on the settings and port of an earlier start_firebird.
_run_firebird() {
  local dir="$servers_dir/firebird" port; port=$(cat "$servers_dir/firebird/port")
  FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/lock" /usr/sbin/firebird >>"$dir/server.log" 2>&1 &
  echo $! >"$dir/pid"
  _wait_for bash -c "exec 3<>/dev/tcp/127.0.0.1/$port" \
    || { echo "Firebird did not start:"; cat "$dir/server.log"; return 1; }
}

start_firebird() {
  local dir="$servers_dir/firebird" port src=/usr/lib/x86_64-linux-gnu/firebird/3.0
  port=$(_free_port)
  mkdir -p "$dir/root" "$dir/lock" "$dir/data"
  echo "$port" >"$dir/port"
  for f in firebird.msg intl lib plugins UDF; do ln -s "$src/$f" "$dir/root/$f"; done
  cp /etc/firebird/3.0/plugins.conf "$dir/root/"
  cp /var/lib/firebird/3.0/system/security3.fdb "$dir/security3.fdb"
  cat >"$dir/root/firebird.conf" <<CONF
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/security3.fdb
UdfAccess = None
CONF
  echo "security.db = $dir/security3.fdb" >"$dir/root/databases.conf"
  export FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/lock"
  echo "create or alter user SYSDBA password 'vornal-fb-pw' using plugin Srp; commit;" \
    | isql-fb -q -user SYSDBA "$dir/security3.fdb" >"$dir/setup.log" 2>&1
  _run_firebird || return 1
  _wait_for bash -c "echo \"create database '127.0.0.1/$port:$dir/data/vornal_test.fdb' user 'SYSDBA' password 'vornal-fb-pw';\" | isql-fb -q" \
    || { echo "Firebird did not start:"; cat "$dir/server.log"; return 1; }
  export VORNAL_FB_HOST=127.0.0.1 VORNAL_FB_PORT=$port VORNAL_FB_USER=SYSDBA \
         VORNAL_FB_PASSWORD=vornal-fb-pw VORNAL_FB_DATABASE="$dir/data/vornal_test.fdb"
}

# Whether a queue prints: one small job sent and its PDF seen, then removed.
_cups_accepts() { # server queue pdf-dir
  local job
  job=$(echo probe | lp -h "$1" -d "$2" -t vornal-probe 2>/dev/null) || return 1
  job=${job#request id is }; job=${job%% *}
  for _ in $(seq 1 40); do
    if ls "$3"/*vornal-probe*.pdf >/dev/null 2>&1; then rm -f "$3"/*vornal-probe*.pdf; return 0; fi
    sleep 0.5
  done
  cancel -h "$1" "$job" 2>/dev/null
  return 1
}

# The programs of the system's cupsd, and two backends of our own that take a
# job, wait a little and fail it with a reason (exit 1: an error, exit 5:
# cancel the job).
_cups_server_bin() { # dir
  local bin="$1" f kind name code reason
  mkdir -p "$bin/backend"
  for f in /usr/lib/cups/*; do [ "$(basename "$f")" = backend ] || ln -s "$f" "$bin/"; done
  for f in /usr/lib/cups/backend/*; do ln -s "$f" "$bin/backend/"; done
  for kind in abort:1:"The fuser overheated" cancel:5:"The job was cancelled on the printer's panel"; do
    IFS=: read -r name code reason <<<"$kind"
    cat >"$bin/backend/vornal-$name" <<SH
#!/bin/sh
[ \$# -eq 0 ] && { echo 'direct vornal-$name "Unknown" "Vornal $name backend"'; exit 0; }
cat >/dev/null
sleep 2
echo "ERROR: $reason" >&2
exit $code
SH
    chmod 755 "$bin/backend/vornal-$name"
  done
}

# A cupsd of our own on a free loopback port with one CUPS-PDF queue; any
# system cupsd stays untouched. cups-pdf reads its settings for the queue from
# /etc/cups/cups-pdf-<name>.conf for a device URI cups-pdf:/<name>; the queue
# and that name carry the port, so that parallel servers keep apart.
start_cups() {
  command -v cupsd >/dev/null && [ -x /usr/lib/cups/backend/cups-pdf ] || { echo "no cupsd or cups-pdf: no print queue"; return 0; }
  [ "$(id -u)" -eq 0 ] || { echo "cups-pdf needs a cupsd started as root: no print queue"; return 0; }
  local dir="$servers_dir/cups" port queue
  port=$(_free_port)
  queue="VornalPDF$port"
  mkdir -p "$dir/spool" "$dir/cache" "$dir/state" "$dir/log" "$dir/tmp" "$dir/pdf" "$dir/ppd"
  chmod 1777 "$dir/tmp" "$dir/pdf"
  cat >"$dir/cupsd.conf" <<CONF
Listen 127.0.0.1:$port
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  cat >"$dir/cups-files.conf" <<CONF
ServerRoot $dir
RequestRoot $dir/spool
CacheDir $dir/cache
StateDir $dir/state
TempDir $dir/tmp
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
ServerBin $dir/bin
DataDir /usr/share/cups
SystemGroup root
CONF
  cat >"/etc/cups/cups-pdf-$queue.conf" <<CONF
Out $dir/pdf
AnonDirName $dir/pdf
Spool $dir/spool-pdf
Log $dir/log
UserUMask 0022
CONF
  CUPS_PDF_CONF="/etc/cups/cups-pdf-$queue.conf"
  _cups_server_bin "$dir/bin"
  cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
  echo $! >"$dir/pid"
  _wait_for lpstat -h "127.0.0.1:$port" -r \
    || { echo "cupsd did not start:"; cat "$dir/log/"*; return 1; }
  # The PPD that printer-driver-cups-pdf installs, named directly: asking lpinfo
  # right after cupsd answers can fail while cupsd still scans its drivers.
  _wait_for lpadmin -h "127.0.0.1:$port" -p "$queue" -E -v "cups-pdf:/$queue" \
      -P /usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd \
    || { echo "lpadmin failed:"; cat "$dir/log/error_log"; return 1; }
  # PostScript for cups-pdf through cairo, which keeps the texts' Unicode.
  lpadmin -h "127.0.0.1:$port" -p "$queue" -o pdftops-renderer-default=pdftocairo
  lpadmin -h "127.0.0.1:$port" -d "$queue"
  _wait_for _cups_accepts "127.0.0.1:$port" "$queue" "$dir/pdf" \
    || { echo "the print queue took no job:"; cat "$dir/log/error_log"; return 1; }
  # Queues that take a job and then fail it: the backend aborts (printed
  # nothing, the policy ends the job) or cancels it at the printer.
  lpadmin -h "127.0.0.1:$port" -p "VornalAbort$port" -E -v vornal-abort:/ -o printer-error-policy=abort-job
  lpadmin -h "127.0.0.1:$port" -p "VornalCancel$port" -E -v vornal-cancel:/
  export CUPS_SERVER="127.0.0.1:$port" VORNAL_CUPS_SERVER="127.0.0.1:$port" \
         VORNAL_CUPS_PRINTER="$queue" VORNAL_CUPS_PDF_DIR="$dir/pdf" \
         VORNAL_CUPS_ABORT_PRINTER="VornalAbort$port" VORNAL_CUPS_CANCEL_PRINTER="VornalCancel$port"
}

# Stops one server of start_servers, keeping its data and port, and starts it
# again: for tests of connections that a server dropped. Name: mariadb,
# postgres or firebird.
stop_server() {
  local dir="$servers_dir/$1" pid
  case "$1" in
    postgres) _pg pg_ctl -D "$dir/data" -w stop -m fast >/dev/null ;;
    mariadb|firebird)
      pid=$(cat "$dir/pid")
      kill "$pid"
      # Gone, and its port closed; one that does not end in 15 s is killed.
      for _ in $(seq 1 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
      kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
      for _ in $(seq 1 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
      ! kill -0 "$pid" 2>/dev/null ;;
    *) echo "no server $1"; return 1 ;;
  esac
}

restart_server() {
  case "$1" in
    mariadb) _run_mariadbd ;;
    postgres) _run_postgres ;;
    firebird) _run_firebird ;;
    *) echo "no server $1"; return 1 ;;
  esac
}

start_servers() {
  servers_dir=$(mktemp -d /tmp/vornal-servers.XXXXXX)
  chmod 755 "$servers_dir"
  start_mariadb
  start_postgres
  start_firebird
  start_cups
  echo "servers: MariaDB on $VORNAL_MYSQL_PORT, PostgreSQL on $VORNAL_PG_PORT, Firebird on $VORNAL_FB_PORT, print queue ${VORNAL_CUPS_PRINTER:-none}"
}

stop_servers() {
  [ -n "$servers_dir" ] || return 0
  [ -f "$servers_dir/mariadb/pid" ] && kill "$(cat "$servers_dir/mariadb/pid")" 2>/dev/null
  [ -f "$servers_dir/firebird/pid" ] && kill "$(cat "$servers_dir/firebird/pid")" 2>/dev/null
  [ -f "$servers_dir/cups/pid" ] && kill "$(cat "$servers_dir/cups/pid")" 2>/dev/null
  [ -n "${CUPS_PDF_CONF:-}" ] && rm -f "$CUPS_PDF_CONF"
  [ -d "$servers_dir/postgres/data" ] && _pg pg_ctl -D "$servers_dir/postgres/data" stop -m fast >/dev/null 2>&1
  sleep 1
  rm -rf "$servers_dir"
  servers_dir=""
}
