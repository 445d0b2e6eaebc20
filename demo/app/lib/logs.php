<?php
declare(strict_types=1);

namespace Corvala\Demo;

// A log file kept under a size bound: when the next write would pass it, the
// file becomes NAME.1 (replacing the older one) and a new file begins, so the
// newest lines are always kept and two files at most take up space.
final class BoundedLog
{
    public const LIMIT = 10 * 1024 * 1024;

    /** @var resource|null */
    private $handle = null;

    public function __construct(public readonly string $path, private readonly int $limit = self::LIMIT)
    {
    }

    public function write(string $bytes): void
    {
        $this->open();
        $size = $this->size();
        if ($size > 0 && $size + strlen($bytes) > $this->limit) {
            $this->rotate();
        }
        fwrite($this->handle, $bytes);
    }

    private function open(): void
    {
        if ($this->handle !== null) {
            return;
        }
        $handle = fopen($this->path, 'a');
        // Without its log the server still runs; its lines are then lost.
        $this->handle = $handle !== false ? $handle : fopen('/dev/null', 'a');
        if ($handle !== false) {
            chmod($this->path, 0600);
        }
    }

    // The size of the file as it is now.
    private function size(): int
    {
        $stat = fstat($this->handle);
        return $stat === false ? 0 : $stat['size'];
    }

    private function rotate(): void
    {
        fclose($this->handle);
        $this->handle = null;
        if (!rename($this->path, $this->path . '.1')) {
            fwrite(STDERR, "Could not rotate {$this->path}; it is emptied instead.\n");
            $this->handle = fopen($this->path, 'w');
        }
        $this->open();
    }
}

// The output of the programs the launcher runs, read from their pipes and
// copied into their logs. The launcher waits here whenever it waits, so a
// program never blocks on a full pipe for long.
final class LogPipes
{
    /** @var array<int, array{resource, BoundedLog}> */
    private array $pipes = [];

    /** @param resource $pipe */
    public function add($pipe, BoundedLog $log): void
    {
        stream_set_blocking($pipe, false);
        $this->pipes[(int)$pipe] = [$pipe, $log];
    }

    // Waits up to the given time for output, copies what arrived and
    // returns; sooner when a signal arrives.
    public function wait(float $seconds): void
    {
        if ($this->pipes === []) {
            usleep((int)($seconds * 1e6));
            return;
        }
        $read = array_column($this->pipes, 0);
        $write = $except = null;
        // A signal interrupts the wait with a warning; the caller looks at
        // what the signal asked for, so the warning says nothing.
        if (@stream_select($read, $write, $except, 0, (int)($seconds * 1e6)) > 0) {
            foreach ($read as $pipe) {
                $this->copy($pipe);
            }
        }
    }

    // Copies what the pipe holds, up to its end once its writers are gone.
    /** @param resource $pipe */
    public function finish($pipe, float $seconds = 2.0): void
    {
        if (!isset($this->pipes[(int)$pipe])) {
            return;
        }
        $deadline = microtime(true) + $seconds;
        while (isset($this->pipes[(int)$pipe]) && microtime(true) < $deadline) {
            $read = [$pipe];
            $write = $except = null;
            // As in wait(): an interrupted wait is tried again.
            if (@stream_select($read, $write, $except, 0, 50000) > 0) {
                $this->copy($pipe);
            }
        }
        $this->close($pipe);
    }

    /** @param resource $pipe */
    private function copy($pipe): void
    {
        [, $log] = $this->pipes[(int)$pipe];
        while (($bytes = fread($pipe, 65536)) !== false && $bytes !== '') {
            $log->write($bytes);
        }
        if (feof($pipe)) {
            $this->close($pipe);
        }
    }

    /** @param resource $pipe */
    private function close($pipe): void
    {
        if (isset($this->pipes[(int)$pipe])) {
            unset($this->pipes[(int)$pipe]);
            fclose($pipe);
        }
    }
}

// Logs that their servers write themselves (nginx, PHP-FPM): each that has
// reached its bound, less the slack, becomes NAME.1 (replacing the older
// one); the servers must then be told to open their logs anew. The slack is
// room for what a server writes between two looks. Answers whether any was
// rotated.
/** @param string[] $names */
function rotateLogs(string $folder, array $names, int $limit = BoundedLog::LIMIT, int $slack = 1024 * 1024): bool
{
    $rotated = false;
    clearstatcache();
    foreach ($names as $name) {
        $path = "$folder/$name";
        // A log that is not there yet is not due.
        $size = @filesize($path);
        if ($size !== false && $size >= $limit - $slack) {
            if (@rename($path, "$path.1")) {
                $rotated = true;
            } else {
                fwrite(STDERR, "Could not rotate $path.\n");
            }
        }
    }
    return $rotated;
}
