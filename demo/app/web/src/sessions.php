<?php
declare(strict_types=1);

// Sign-in sessions kept in the application's database rather than in files
// on a node, so that every node behind a load balancer knows every session.

namespace Corvala\Demo\Web;

final class DatabaseSessions implements \SessionHandlerInterface, \SessionUpdateTimestampHandlerInterface
{
    public function open(string $path, string $name): bool
    {
        return true;
    }

    public function close(): bool
    {
        return true;
    }

    public function read(string $id): string|false
    {
        $data = query('SELECT data FROM session WHERE id = ? AND updated_at > now() - make_interval(secs => ?)',
            [$id, self::lifetime()])->fetchColumn();
        // The data is PHP's serialised text, which may hold any byte.
        return $data === false ? '' : (string)base64_decode($data, true);
    }

    public function write(string $id, string $data): bool
    {
        query('INSERT INTO session (id, data, updated_at) VALUES (?, ?, now())
            ON CONFLICT (id) DO UPDATE SET data = excluded.data, updated_at = excluded.updated_at', [$id, base64_encode($data)]);
        return true;
    }

    public function destroy(string $id): bool
    {
        query('DELETE FROM session WHERE id = ?', [$id]);
        return true;
    }

    public function gc(int $max_lifetime): int|false
    {
        return query('DELETE FROM session WHERE updated_at < now() - make_interval(secs => ?)', [$max_lifetime])->rowCount();
    }

    // With strict mode, an id the server did not make is replaced by a new one.
    public function validateId(string $id): bool
    {
        return query('SELECT 1 FROM session WHERE id = ? AND updated_at > now() - make_interval(secs => ?)',
            [$id, self::lifetime()])->fetchColumn() !== false;
    }

    public function updateTimestamp(string $id, string $data): bool
    {
        query('UPDATE session SET updated_at = now() WHERE id = ?', [$id]);
        return true;
    }

    private static function lifetime(): int
    {
        return (int)ini_get('session.gc_maxlifetime');
    }
}
