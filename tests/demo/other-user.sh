#!/usr/bin/env bash
# Another user of this computer cannot make the account of a fresh
# workspace: the launcher runs as corvala-test, and the user nobody tries
# the first-run page and its form without the run's key and with a key it
# made up. Only a request with the run's key, which only Corvala's window
# receives, makes the account.
set -uo pipefail
resources=$1
user=corvala-test
other=nobody
if [ "$(id -u)" -ne 0 ]; then
  echo "not root: no second user to try it as"
  exit 77
fi
id -u "$user" >/dev/null 2>&1 || useradd --system --user-group --create-home --shell /usr/sbin/nologin "$user"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/corvala-other-user.XXXXXX")
launcher=
cleanup() {
  [ -n "$launcher" ] && kill -TERM "$launcher" 2>/dev/null && while kill -0 "$launcher" 2>/dev/null; do sleep 0.1; done
  rm -rf "$scratch"
}
trap cleanup EXIT
chmod 755 "$scratch"
cp -a "$resources" "$scratch/resources"
chmod -R a+rX "$scratch/resources"
data=$scratch/data
mkdir -p "$data/logs"
port=$("$scratch/resources/php/php" -r '$s = stream_socket_server("tcp://127.0.0.1:0"); echo explode(":", stream_socket_get_name($s, false))[1];')
echo "PORT=$port" >"$data/settings.env"
touch "$scratch/output"
chown -R "$user:" "$data" "$scratch/output"
chmod 700 "$data"
runuser -u "$user" -- bash -c 'cd "$1/app" && exec "$1/php/php" "$1/app/bin/desktop.php" --data "$2" --postgres "$1/postgres/bin" --timezone UTC \
  </dev/null >"$2/../output" 2>>"$2/logs/desktop-errors.log"' sh "$scratch/resources" "$data" &
launcher=$!
for _ in $(seq 600); do grep -q '"ready"\|"error"' "$scratch/output" && break; sleep 0.1; done
grep -q '"ready"' "$scratch/output" || { echo "FAIL: the launcher is not ready"; cat "$scratch/output"; exit 1; }
key=$(grep -o 'setup?key=[0-9a-f]*' "$scratch/output" | cut -d= -f2)
[ ${#key} -eq 64 ] || { echo "FAIL: no key of 256 bits in the ready line"; exit 1; }

# A small client that tries to make the account as a browser would: it asks
# for the first-run page (sending the key as a cookie when given one), takes
# the session and the form's token from it, and sends the form. It prints the
# page's status, the form's status, then the page.
client='
$port = getenv("PORT");
$ask = function (string $method, string $cookies, string $content = "") use ($port): array {
    $context = stream_context_create(["http" => ["method" => $method, "ignore_errors" => true, "follow_location" => 0,
        "header" => "Content-Type: application/x-www-form-urlencoded\r\n" . ($cookies !== "" ? "Cookie: $cookies\r\n" : ""),
        "content" => $content]]);
    $body = (string)file_get_contents("http://127.0.0.1:$port/setup", false, $context);
    return [explode(" ", $http_response_header[0])[1], $body, $http_response_header];
};
$key = $argv[1] ?? "";
[$status, $page, $headers] = $ask("GET", $key === "" ? "" : "corvala_setup=$key");
$cookies = $key === "" ? [] : ["corvala_setup=$key"];
foreach ($headers as $header) {
    if (preg_match("/^Set-Cookie: (corvala_session=[^;]+)/i", $header, $match)) {
        $cookies[] = $match[1];
    }
}
preg_match("/name=\"csrf\" value=\"([^\"]*)\"/", $page, $token);
[$sent] = $ask("POST", implode("; ", $cookies), http_build_query(["csrf" => $token[1] ?? "", "name" => "mallory",
    "password" => "correct horse", "repeat" => "correct horse"]));
echo "$status\n$sent\n$page";'
attempt() { runuser -u "$1" -- env PORT="$port" "$scratch/resources/php/php" -r "$client" "${@:2}"; }

fail=0
# Without a key, with one made up, and with one that differs from the run's in its last digit.
near=${key%?}0
[ "$near" != "$key" ] || near=${key%?}1
for made_up in "" "$(printf '%064d' 0)" "$near"; do
  answer=$(attempt "$other" "$made_up")
  page=$(sed -n 1p <<<"$answer")
  sent=$(sed -n 2p <<<"$answer")
  [ "$page" = 403 ] || { echo "FAIL: $other got the first-run page ($page) with the key '$made_up'"; fail=1; }
  [ "$sent" != 303 ] || { echo "FAIL: $other made the account with the key '$made_up'"; fail=1; }
  grep -q "This workspace is being set up in Corvala&apos;s own window." <<<"$answer" || { echo "FAIL: no refusal page"; fail=1; }
done
runuser -u "$other" -- cat "$data/server/pool.conf" >/dev/null 2>&1 && { echo "FAIL: $other reads the server's configuration"; fail=1; }
if grep -rq "$key" "$data" 2>/dev/null; then
  echo "FAIL: the key is written in the data folder"
  fail=1
fi
# With the run's key the form makes the account, whoever sends it; it is
# the key, not the user, that Corvala's window alone has.
answer=$(attempt "$other" "$key")
[ "$(sed -n 2p <<<"$answer")" = 303 ] || { echo "FAIL: the run's key does not make the account: $answer"; fail=1; }
[ "$fail" = 0 ] && echo PASS
exit "$fail"
