<?php
declare(strict_types=1);

namespace Corvala\Demo;

// The one way the launcher and the web application reach the database: in
// local mode through the Unix socket in the given folder, as the given user;
// on a server also a host name with a port and a password.
function connect(string $host, string $database, string $user, array $options = [], string $port = '', ?string $password = null): \PDO
{
    $dsn = 'pgsql:host=' . conninfoValue($host) . ';dbname=' . conninfoValue($database) . ($port === '' ? '' : ';port=' . conninfoValue($port));
    return new \PDO($dsn, $user, $password, $options + [
        \PDO::ATTR_ERRMODE => \PDO::ERRMODE_EXCEPTION,
        \PDO::ATTR_EMULATE_PREPARES => false,
    ]);
}

// A value in libpq's connection string, which PDO passes on as it is.
function conninfoValue(string $text): string
{
    return "'" . str_replace(["\\", "'"], ["\\\\", "\\'"], $text) . "'";
}
