<?php
declare(strict_types=1);

namespace Corvala\Demo;

require_once __DIR__ . '/cluster.php';

// A pg_dump of the application's database at every stop, in the custom
// format that pg_restore reads; the newest ones are kept.
final class Backups
{
    public function __construct(
        private readonly string $folder,
        private readonly string $programs,
        private readonly string $timezone,
        private readonly int $kept,
        private readonly BoundedLog $log,
        private readonly LogPipes $pipes,
    ) {
    }

    public function take(Cluster $cluster, string $database): bool
    {
        if (!is_dir($this->folder) && !mkdir($this->folder, 0700, true)) {
            return false;
        }
        // Milliseconds, so that two stops within a second keep two backups.
        $now = \DateTimeImmutable::createFromFormat('U.u', sprintf('%.6F', microtime(true)))->setTimezone(new \DateTimeZone($this->timezone));
        $name = 'corvala-' . $now->format('Ymd-His-v') . '.dump';
        $partial = "{$this->folder}/.$name.partial";
        $status = Processes::run([
            $this->programs . '/pg_dump', '--host=' . $cluster->socketFolder(), '--username=' . Processes::user(),
            '--format=custom', '--compress=6', '--file=' . $partial, $database,
        ], $this->log, $this->pipes, 20.0);
        if ($status !== 0 || !chmod($partial, 0600) || !rename($partial, "{$this->folder}/$name")) {
            // pg_dump may have failed before it made the file.
            @unlink($partial);
            return false;
        }
        $backups = glob("{$this->folder}/corvala-*.dump") ?: [];
        sort($backups);
        foreach (array_slice($backups, 0, max(0, count($backups) - $this->kept)) as $old) {
            unlink($old);
        }
        return true;
    }
}
