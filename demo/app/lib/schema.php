<?php
declare(strict_types=1);

namespace Corvala\Demo;

require_once __DIR__ . '/cluster.php';

// Creates the application's database on first use and brings its schema up
// to date with migrations.php. Answers whether an account exists already.
function updateSchema(Cluster $cluster, string $database): bool
{
    try {
        // Every run but the first finds its database and connects at once.
        $db = $cluster->connect($database);
    } catch (\PDOException) {
        // None yet (the first run, or one stopped before it made it): it is
        // made from the server's own database. A failure of another kind
        // fails again there, and is what the caller reports.
        $server = $cluster->connect('postgres');
        $exists = $server->prepare('SELECT 1 FROM pg_database WHERE datname = ?');
        $exists->execute([$database]);
        if ($exists->fetchColumn() === false) {
            $server->exec('CREATE DATABASE "' . str_replace('"', '""', $database) . "\" ENCODING 'UTF8' TEMPLATE template0");
        }
        $server = null;
        $db = $cluster->connect($database);
    }
    return migrate($db);
}

// Brings a database's schema up to date with migrations.php: the launcher's
// step at every start, and app/bin/migrate.php's on a server. Answers whether
// an account exists already.
function migrate(\PDO $db): bool
{
    $db->exec('CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL)');
    $current = $db->query('SELECT max(version) FROM schema_version')->fetchColumn();
    $current = $current === null ? 0 : (int)$current;
    $migrations = require __DIR__ . '/migrations.php';
    foreach ($migrations as $version => $statements) {
        if ($version <= $current) {
            continue;
        }
        $db->beginTransaction();
        foreach ($statements as $statement) {
            $db->exec($statement);
        }
        $record = $db->prepare('INSERT INTO schema_version (version) VALUES (?)');
        $record->execute([$version]);
        $db->commit();
    }
    return $db->query('SELECT count(*) FROM account')->fetchColumn() > 0;
}
