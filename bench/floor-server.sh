#!/usr/bin/env bash
# The local-mode floor of the desktop benchmark: the demonstration package's
# PostgreSQL cluster and PHP web server, started and stopped the quickest way a
# plain script can, beside a window that loads the page as soon as the server
# answers. Corvala with the real launcher is measured against it.
#
#   floor-server.sh RESOURCES DATA PORT WINDOW-COMMAND...
#
# RESOURCES is the package (share/corvala, with app/, php/php, postgres/bin),
# DATA a data folder laid out as the launcher lays it out (made on first use,
# with initdb and the schema), PORT the web server's port. The window command
# starts first, so the window is built while the server starts. When the
# window ends (Ctrl+Q) or the script gets SIGTERM, the web server stops, a
# backup is taken as the launcher takes it, and PostgreSQL stops.
#
# It does what the launcher does, minus its bookkeeping: postgres itself
# instead of pg_ctl --wait (which polls every 100 ms), its postmaster.pid
# watched every 2 ms for "ready", SIGINT (a fast shutdown) and a wait on the
# process instead of pg_ctl stop. The settings below follow desktop.php; keep
# them in step with it.
set -euo pipefail
resources=$1
data=$2
port=$3
shift 3

php=$resources/php/php
pg=$resources/postgres/bin
web=$resources/app/web
cluster=$data/postgres
logs=$data/logs
sockets=$data/run
user=$(id -un)
timezone=UTC
if [ -r /etc/timezone ]; then
  read -r timezone </etc/timezone || timezone=UTC
fi
[ -e "/usr/share/zoneinfo/$timezone" ] || timezone=UTC
export LC_MESSAGES=C
unset PGHOST PGPORT PGDATA PGUSER PGDATABASE

# A sleep without a new process each time.
exec {nap}<> <(:)
snooze() { read -r -t "$1" -u "$nap" _ || :; }

"$@" &
window=$!
trap 'kill "$window" 2>/dev/null || :' TERM INT HUP

for folder in "" /logs /backups /run /uploads /sessions /tmp; do
  mkdir -p -m 700 "$data$folder"
done
first=0
if [ ! -f "$cluster/PG_VERSION" ]; then
  first=1
  "$pg/initdb" --pgdata="$cluster" --encoding=UTF8 --no-locale --username="$user" --auth-local=peer \
    --auth-host=reject --no-instructions >>"$logs/postgres.log" 2>&1
  printf '# The floor'"'"'s database answers its own user on its own Unix socket only.\nlocal all "%s" peer\n' "$user" \
    >"$cluster/pg_hba.conf"
  printf "\ninclude_if_exists = 'corvala.conf'\n" >>"$cluster/postgresql.conf"
fi
cat >"$cluster/corvala.conf" <<EOF
listen_addresses = ''
unix_socket_directories = '$sockets'
unix_socket_permissions = 0700
timezone = '$timezone'
log_timezone = '$timezone'
shared_buffers = '32MB'
max_connections = 40
EOF

"$pg/postgres" -D "$cluster" >>"$logs/postgres.log" 2>&1 &
postmaster=$!
while :; do
  if [ -f "$cluster/postmaster.pid" ]; then
    mapfile -t lines <"$cluster/postmaster.pid"
    [[ ${lines[7]:-} == ready* ]] && break
  fi
  kill -0 "$postmaster" 2>/dev/null || { echo "floor-server: PostgreSQL did not start" >&2; exit 1; }
  snooze 0.002
done

if [ "$first" = 1 ]; then
  # The schema, from the package's own migrations, as the launcher applies them.
  CORVALA_SOCKETS=$sockets CORVALA_USER=$user CORVALA_MIGRATIONS=$resources/app/lib/migrations.php "$php" -r '
    $connect = fn ($name) => new PDO("pgsql:host=" . getenv("CORVALA_SOCKETS") . ";dbname=$name", getenv("CORVALA_USER"), null,
        [PDO::ATTR_ERRMODE => PDO::ERRMODE_EXCEPTION]);
    $connect("postgres")->exec("CREATE DATABASE corvala ENCODING '"'"'UTF8'"'"' TEMPLATE template0");
    $db = $connect("corvala");
    $db->exec("CREATE TABLE schema_version (version integer NOT NULL)");
    foreach (require getenv("CORVALA_MIGRATIONS") as $version => $statements) {
        $db->beginTransaction();
        foreach ($statements as $statement) {
            $db->exec($statement);
        }
        $db->prepare("INSERT INTO schema_version (version) VALUES (?)")->execute([$version]);
        $db->commit();
    }'
fi

# The web server in a process group of its own: PHP's server does not pass a
# SIGTERM on to its workers, the group's signal reaches them all.
PHP_CLI_SERVER_WORKERS=4 CORVALA_DATA=$data CORVALA_DB_SOCKET=$sockets CORVALA_DB_NAME=corvala CORVALA_DB_USER=$user \
  CORVALA_TIMEZONE=$timezone CORVALA_SHARED=0 CORVALA_AI_CONFIGURED=0 CORVALA_AI_BASE_URL= CORVALA_AI_MODEL= \
  setsid "$php" -d display_errors=0 -d log_errors=1 -d expose_php=0 -d upload_max_filesize=10M -d post_max_size=11M \
  -d max_file_uploads=1 -d upload_tmp_dir="$data/tmp" -d session.save_path="$data/sessions" \
  -d session.gc_maxlifetime=2678400 -d session.gc_probability=1 -d session.gc_divisor=100 -d session.use_strict_mode=1 \
  -d session.use_only_cookies=1 -d session.cookie_httponly=1 -d session.cookie_samesite=Lax -d date.timezone="$timezone" \
  -S "127.0.0.1:$port" -t "$web/public" "$web/router.php" >>"$logs/web.log" 2>&1 </dev/null &
server=$!

# Until the window ends; a trapped signal interrupts the wait.
while kill -0 "$window" 2>/dev/null; do
  wait "$window" || :
done

# Before setsid has run there is no group yet, only the process.
kill -TERM -- "-$server" 2>/dev/null || kill -TERM "$server" 2>/dev/null || :
wait "$server" || :
name=corvala-$(date +%Y%m%d-%H%M%S-%3N).dump
if "$pg/pg_dump" --host="$sockets" --username="$user" --format=custom --compress=6 --file="$data/backups/.$name.partial" corvala \
  >>"$logs/postgres.log" 2>&1; then
  mv "$data/backups/.$name.partial" "$data/backups/$name"
fi
kill -INT "$postmaster"
wait "$postmaster" || :
