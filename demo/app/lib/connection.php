<?php
declare(strict_types=1);

namespace Corvala\Demo;

// The one way the launcher and the web application reach the database:
// through the Unix socket in the given folder, as the given user.
function connect(string $socketFolder, string $database, string $user, array $options = []): \PDO
{
    $dsn = 'pgsql:host=' . conninfoValue($socketFolder) . ';dbname=' . conninfoValue($database);
    return new \PDO($dsn, $user, null, $options + [
        \PDO::ATTR_ERRMODE => \PDO::ERRMODE_EXCEPTION,
        \PDO::ATTR_EMULATE_PREPARES => false,
    ]);
}

// A value in libpq's connection string, which PDO passes on as it is.
function conninfoValue(string $text): string
{
    return "'" . str_replace(["\\", "'"], ["\\\\", "\\'"], $text) . "'";
}
