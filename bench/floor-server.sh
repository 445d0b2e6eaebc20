#!/usr/bin/env bash
# The local-mode floor of the desktop benchmark: the demonstration package's
# PostgreSQL cluster, nginx and PHP-FPM, started and stopped the quickest way a
# plain script can, beside a window that loads the page as soon as the server
# answers. Corvala with the real launcher is measured against it.
#
#   floor-server.sh RESOURCES DATA PORT WINDOW-COMMAND...
#
# RESOURCES is the package (share/corvala, with app/, php/php, php/php-fpm,
# nginx/nginx, postgres/bin),
# DATA a data folder laid out as the launcher lays it out (made on first use,
# with initdb and the schema), PORT the web server's port. The window command
# starts first, so the window is built while the server starts. When the
# window ends (Ctrl+Q) or the script gets SIGTERM, the web server stops, a
# backup is taken as the launcher takes it, and PostgreSQL stops.
#
# It does what the launcher does, minus its bookkeeping: postgres itself
# instead of pg_ctl --wait (which polls every 100 ms), its postmaster.pid
# watched every 2 ms for "ready", SIGINT (a fast shutdown) and a wait on the
# process instead of pg_ctl stop. The web servers' configuration is made from
# the package's templates by the launcher's own code, so it is the same; the
# database's settings below follow desktop.php, keep them in step with it.
# CORVALA_SETUP_KEY, when set, is the first-run key the application accepts.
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

for folder in "" /logs /backups /run /uploads /server /tmp; do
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

# The web servers in a process group of their own, with the application's
# environment as the launcher gives it; PHP-FPM asks the database only when
# the window's first request arrives.
start_web() {
  rm -f "$sockets/php-fpm.sock"
  key_digest=
  [ -z "${CORVALA_SETUP_KEY:-}" ] || key_digest=$(printf '%s' "$CORVALA_SETUP_KEY" | sha256sum | cut -d' ' -f1)
  (
    cd "$data/server"
    export CORVALA_DATA=$data CORVALA_DB_SOCKET=$sockets CORVALA_DB_NAME=corvala CORVALA_DB_USER=$user CORVALA_TIMEZONE=$timezone \
      CORVALA_SHARED=0 CORVALA_AI_CONFIGURED=0 CORVALA_AI_BASE_URL= CORVALA_AI_MODEL= CORVALA_SETUP_KEY_SHA256=$key_digest
    unset CORVALA_SETUP_KEY
    exec setsid bash -c '"$1" --nodaemonize --fpm-config php-fpm.conf >>"$3/php.log" 2>&1 </dev/null &
      exec "$2" -p "$PWD" -c nginx.conf -e "$3/web-errors.log" >>"$3/web-errors.log" 2>&1 </dev/null' \
      sh "$resources/php/php-fpm" "$resources/nginx/nginx" "$logs"
  ) &
  server=$!
}

"$pg/postgres" -D "$cluster" >>"$logs/postgres.log" 2>&1 &
postmaster=$!

# The web servers' configuration, written while the database starts.
umask 077
CORVALA_LIB=$resources/app/lib CORVALA_DATA=$data CORVALA_SOCKETS=$sockets CORVALA_PORT=$port CORVALA_ZONE=$timezone "$php" -r '
    require getenv("CORVALA_LIB") . "/web-server.php";
    $web = new Corvala\Demo\WebServer(getenv("CORVALA_DATA"), getenv("CORVALA_DATA") . "/logs", new Corvala\Demo\LogPipes());
    $problem = $web->writeConfiguration("127.0.0.1", (int)getenv("CORVALA_PORT"), getenv("CORVALA_SOCKETS"),
        ["shared" => false, "networkName" => "", "timezone" => getenv("CORVALA_ZONE")]);
    if ($problem !== null) { fwrite(STDERR, "$problem\n"); exit(1); }'
# On a later run the web servers start beside the database, as the
# launcher's do; on the first they wait for the schema.
[ "$first" = 1 ] || start_web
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
  start_web
fi

# Until the window ends; a trapped signal interrupts the wait.
while kill -0 "$window" 2>/dev/null; do
  wait "$window" || :
done

# Before setsid has run there is no group yet, only the process. nginx and
# PHP-FPM end their workers on SIGTERM; PHP-FPM gives itself a session of its
# own, so it is signalled through its pid file.
fpm=$(cat "$data/server/php-fpm.pid" 2>/dev/null || :)
kill -TERM -- "-$server" 2>/dev/null || kill -TERM "$server" 2>/dev/null || :
[ -z "$fpm" ] || kill -TERM "$fpm" 2>/dev/null || :
wait "$server" || :
# PHP-FPM's parent is nginx, so it may stay a zombie for a while once it has ended.
fpm_runs() { [ -n "$fpm" ] && [ -r "/proc/$fpm/stat" ] && ! grep -q ') [ZX] ' "/proc/$fpm/stat" 2>/dev/null; }
while pgrep -g "$server" >/dev/null 2>&1 || fpm_runs; do snooze 0.002; done
name=corvala-$(date +%Y%m%d-%H%M%S-%3N).dump
if "$pg/pg_dump" --host="$sockets" --username="$user" --format=custom --compress=6 --file="$data/backups/.$name.partial" corvala \
  >>"$logs/postgres.log" 2>&1; then
  mv "$data/backups/.$name.partial" "$data/backups/$name"
fi
kill -INT "$postmaster"
wait "$postmaster" || :
