<?php
declare(strict_types=1);

// The application's own migration step on a server: brings the schema of the
// database that the environment names (as the PHP-FPM pool gives it to the
// application: CORVALA_DB_SOCKET, CORVALA_DB_PORT, CORVALA_DB_NAME,
// CORVALA_DB_USER, CORVALA_DB_PASSWORD) up to date. In local mode the
// launcher takes this step itself at every start.

namespace Corvala\Demo;

require_once __DIR__ . '/../lib/connection.php';
require_once __DIR__ . '/../lib/schema.php';

$setting = static fn (string $name, string $default = ''): string => getenv($name) === false ? $default : (string)getenv($name);
$password = getenv('CORVALA_DB_PASSWORD');
try {
    $db = connect($setting('CORVALA_DB_SOCKET', '/var/run/postgresql'), $setting('CORVALA_DB_NAME', 'corvala'),
        $setting('CORVALA_DB_USER', 'corvala'), [], $setting('CORVALA_DB_PORT'), $password === false ? null : $password);
    migrate($db);
} catch (\PDOException $error) {
    fwrite(STDERR, 'The schema could not be brought up to date: ' . $error->getMessage() . "\n");
    exit(1);
}
echo "The schema is up to date.\n";
