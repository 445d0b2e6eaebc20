#!/usr/bin/env bash
# A deployment as deploy/ describes it, run without systemd or root for the
# tests: a PostgreSQL 15 cluster, two PHP-FPM pools (two nodes) and nginx
# with both in its upstream, round robin, on loopback ports, configured by
# deploy/configure from the package's templates and given its schema by the
# application's own migration step. Under root it runs as corvala-test.
#
#   server.sh start FOLDER APP     prints the web port once it answers
#   server.sh account FOLDER NAME PASSWORD
#                                  makes the first account through the first-run page
#   server.sh workspace FOLDER RESOURCES
#                                  a local run of the launcher (RESOURCES: share/corvala) that makes
#                                  the account ada and two records, then stops; prints its backup
#   server.sh restore FOLDER BACKUP
#                                  deploy/restore-workspace of that backup onto the server
#   server.sh sql FOLDER STATEMENT prints what psql prints
#   server.sh stop FOLDER
set -euo pipefail
user=corvala-test
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../.." && pwd)
pg=/usr/lib/postgresql/15/bin
command=$1
folder=$2

if [ "$(id -u)" -eq 0 ]; then
  if ! id -u "$user" >/dev/null 2>&1; then
    exec 9>"${TMPDIR:-/tmp}/corvala-test-user.lock"
    flock 9
    id -u "$user" >/dev/null 2>&1 || useradd --system --user-group --create-home --shell /usr/sbin/nologin "$user"
    exec 9>&-
  fi
  mkdir -p "$folder"
  chown "$user:" "$folder"
  # The source tree and the application must be readable by the user;
  # copies are made when they are not.
  arguments=("$@")
  if [ "$command" = start ] && ! runuser -u "$user" -- test -r "$3/bin/migrate.php"; then
    rm -rf "$folder/app"
    cp -a "$3" "$folder/app"
    chmod -R a+rX "$folder/app"
    arguments[2]=$folder/app
  fi
  if [ "$command" = workspace ] && ! runuser -u "$user" -- test -r "$3/app/bin/desktop.php"; then
    rm -rf "$folder/resources"
    cp -a "$3" "$folder/resources"
    chmod -R a+rX "$folder/resources"
    arguments[2]=$folder/resources
  fi
  if ! runuser -u "$user" -- test -r "$root/deploy/configure"; then
    if [ ! -d "$folder/source" ]; then
      mkdir -p "$folder/source/tests"
      cp -a "$root/deploy" "$folder/source/"
      cp -a "$root/tests/deploy" "$folder/source/tests/"
      chmod -R a+rX "$folder/source"
    fi
    exec runuser -u "$user" -- "$folder/source/tests/deploy/server.sh" "${arguments[@]}"
  fi
  exec runuser -u "$user" -- "${BASH_SOURCE[0]}" "${arguments[@]}"
fi

# A browser on the first-run page: with the key it takes the session and the
# form's token, makes the account, then adds the records given after it.
browser='
[, $port, $key, $name, $password] = $argv;
$records = array_slice($argv, 5);
$cookies = ["corvala_setup=$key"];
$ask = function (string $method, string $path, string $content = "") use ($port, &$cookies): array {
    $context = stream_context_create(["http" => ["method" => $method, "ignore_errors" => true, "follow_location" => 0,
        "header" => "Content-Type: application/x-www-form-urlencoded\r\nCookie: " . implode("; ", $cookies) . "\r\n", "content" => $content]]);
    $body = (string)file_get_contents("http://127.0.0.1:$port$path", false, $context);
    foreach ($http_response_header as $header) {
        if (preg_match("/^Set-Cookie: (corvala_session=[^;]+)/i", $header, $match)) {
            $cookies = array_values(array_filter($cookies, fn ($c) => !str_starts_with($c, "corvala_session=")));
            $cookies[] = $match[1];
        }
    }
    return [explode(" ", $http_response_header[0])[1], $body];
};
$token = fn (string $page): string => preg_match("/name=\"csrf\" value=\"([^\"]*)\"/", $page, $m) ? $m[1] : "";
[, $page] = $ask("GET", "/setup");
[$status] = $ask("POST", "/setup", http_build_query(["csrf" => $token($page), "name" => $name, "password" => $password, "repeat" => $password]));
if ($status !== "303") {
    exit(1);
}
foreach ($records as $title) {
    [, $page] = $ask("GET", "/");
    [$status] = $ask("POST", "/records", http_build_query(["csrf" => $token($page), "title" => $title]));
    if ($status !== "303") {
        exit(1);
    }
}'

free_port() { php -r '$s = stream_socket_server("tcp://127.0.0.1:0"); echo explode(":", stream_socket_get_name($s, false))[1];'; }
pidof_file() { [ -r "$1" ] && tr -dc 0-9 <"$1" || :; }
export LC_MESSAGES=C
unset PGHOST PGPORT PGDATA PGUSER PGDATABASE

case $command in
start)
  app=$3
  mkdir -p "$folder"/{run,srv/uploads,srv/tmp}
  echo "$app" >"$folder/app-path"
  chmod 700 "$folder/run"
  if [ ! -f "$folder/pg/PG_VERSION" ]; then
    "$pg/initdb" --pgdata="$folder/pg" --encoding=UTF8 --no-locale --auth-local=peer --auth-host=reject >"$folder/initdb.log" 2>&1
  fi
  "$pg/postgres" -D "$folder/pg" -c listen_addresses= -c unix_socket_directories="$folder/run" -c max_connections=40 \
    -c shared_buffers=32MB >"$folder/postgres.log" 2>&1 </dev/null &
  for _ in $(seq 1000); do
    "$pg/pg_isready" -q -h "$folder/run" && break
    sleep 0.01
  done
  "$pg/psql" --no-psqlrc -q -h "$folder/run" -d postgres -c "CREATE DATABASE corvala" 2>/dev/null || :

  port=$(free_port)
  nodes=()
  for node in a b; do
    nodes+=("$node:$(free_port)")
  done
  upstream=()
  for node in "${nodes[@]}"; do
    upstream+=(--node "127.0.0.1:${node#*:}")
  done
  key=(--setup-key)
  for node in "${nodes[@]}"; do
    name=${node%%:*}
    mkdir -p "$folder/$name"
    "$root/deploy/configure" --out "$folder/$name" --app "$app" --server-name 127.0.0.1 --server-name localhost \
      --listen "127.0.0.1:$port" "${upstream[@]}" --fpm-listen "127.0.0.1:${node#*:}" --fpm-user "" --node-name "$name" \
      --data "$folder/srv" --db-host "$folder/run" --db-user "$(id -un)" --access-log "$folder/$name/access.log" \
      --timezone UTC --standalone "$folder/$name/run" "${key[@]}" >"$folder/$name/configure.out"
    # The other node takes the same key.
    key=(--setup-key-digest "$(grep -o 'setup-key-digest [0-9a-f]*' "$folder/a/configure.out" | cut -d' ' -f2)")
  done
  # The application's own migration step, with the settings the pools have.
  (
    while IFS= read -r line; do
      [[ $line =~ ^(CORVALA_[A-Z_]+)=\"(.*)\"$ ]] && export "${BASH_REMATCH[1]}=${BASH_REMATCH[2]}"
    done <"$folder/a/corvala.env"
    php "$app/bin/migrate.php" >"$folder/migrate.log"
  )
  for node in "${nodes[@]}"; do
    name=${node%%:*}
    /usr/sbin/php-fpm8.2 --nodaemonize --fpm-config "$folder/$name/php-fpm.conf" >>"$folder/$name/run/php.log" 2>&1 </dev/null &
  done
  # nginx counts a node that refuses it as failed for a while and sends
  # everything to the other, so it starts once both pools listen.
  for node in "${nodes[@]}"; do
    php -r 'for ($i = 0; $i < 2000 && !@stream_socket_client("tcp://127.0.0.1:" . $argv[1]); $i++) { usleep(10000); }' "${node#*:}"
  done
  date +%s.%N >"$folder/started"
  /usr/sbin/nginx -p "$folder/a/run" -c "$folder/a/nginx.conf" -e "$folder/a/run/web-errors.log" >>"$folder/a/run/web-errors.log" 2>&1 </dev/null &
  echo "$port" >"$folder/port"
  php -r 'for ($i = 0; $i < 2000 && @file_get_contents("http://127.0.0.1:" . $argv[1] . "/health") !== "ok\n"; $i++) { usleep(10000); }' "$port"
  echo "$port"
  ;;
account)
  port=$(cat "$folder/port")
  key=$(grep -o 'setup?key=[0-9a-f]*' "$folder/a/configure.out" | cut -d= -f2)
  php -r "$browser" "$port" "$key" "$3" "$4"
  ;;
workspace)
  resources=$3
  local=$folder/local
  mkdir -p "$local/logs"
  port=$(free_port)
  echo "PORT=$port" >"$local/settings.env"
  : >"$folder/local.out"
  (cd "$resources/app" && exec "$resources/php/php" bin/desktop.php --data "$local" --postgres "$resources/postgres/bin" --timezone UTC \
    </dev/null >"$folder/local.out" 2>>"$local/logs/desktop-errors.log") &
  launcher=$!
  for _ in $(seq 1200); do
    grep -q '"ready"\|"error"' "$folder/local.out" && break
    sleep 0.05
  done
  key=$(grep -o 'setup?key=[0-9a-f]*' "$folder/local.out" | cut -d= -f2)
  php -r "$browser" "$port" "$key" ada correct-horse-battery "Alpha from this computer" "Beta from this computer" || {
    kill -TERM "$launcher"
    wait "$launcher" || :
    echo "the local run did not make its workspace: $(cat "$folder/local.out")" >&2
    exit 1
  }
  kill -TERM "$launcher"
  wait "$launcher" || :
  ls "$local"/backups/corvala-*.dump | tail -n1
  ;;
restore)
  "$root/deploy/restore-workspace" --env "$folder/a/corvala.env" --app "$(cat "$folder/app-path")" --uploads "$folder/local/uploads" "$3"
  ;;
sql)
  "$pg/psql" --no-psqlrc --tuples-only --no-align -h "$folder/run" -d corvala -c "$3"
  ;;
stop)
  for file in "$folder/a/run/nginx.pid" "$folder/a/run/php-fpm.pid" "$folder/b/run/php-fpm.pid" "$folder/pg/postmaster.pid"; do
    pid=$(head -n1 "$file" 2>/dev/null | tr -dc 0-9 || :)
    [ -z "$pid" ] || kill -INT "$pid" 2>/dev/null || :
  done
  for file in "$folder/a/run/nginx.pid" "$folder/a/run/php-fpm.pid" "$folder/b/run/php-fpm.pid" "$folder/pg/postmaster.pid"; do
    pid=$(head -n1 "$file" 2>/dev/null | tr -dc 0-9 || :)
    for _ in $(seq 500); do
      [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || break
      sleep 0.01
    done
  done
  ;;
*)
  echo "unknown command $command" >&2
  exit 2
  ;;
esac
