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

    // Answers null once the backup is written, else why it is not.
    public function take(Cluster $cluster, string $database): ?string
    {
        if (!is_dir($this->folder) && !@mkdir($this->folder, 0700, true)) {
            return $this->reason();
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
            return $this->reason($status ?? -1);
        }
        $backups = glob("{$this->folder}/corvala-*.dump") ?: [];
        sort($backups);
        foreach (array_slice($backups, 0, max(0, count($backups) - $this->kept)) as $old) {
            unlink($old);
        }
        return null;
    }

    // Why the backup folder takes no backup, in the system's words where it
    // has them: a full disk and a folder that cannot be written are the
    // usual causes, and pg_dump's own words are in the database log.
    private function reason(?int $status = null): string
    {
        $free = @disk_free_space(is_dir($this->folder) ? $this->folder : dirname($this->folder));
        if ($free !== false && $free < self::ROOM) {
            return 'No space left on device';
        }
        if (is_dir($this->folder) && !is_writable($this->folder)) {
            return "The folder {$this->folder} cannot be written";
        }
        if ($status === null) {
            $last = error_get_last();
            return $last['message'] ?? 'The backup program did not finish';
        }
        return "pg_dump ended with status $status; the details are in {$this->log->path}";
    }

    // Less free space than this counts as a full disk: a dump needs room for
    // its blocks, and the file system keeps some for itself.
    private const ROOM = 1024 * 1024;
}
