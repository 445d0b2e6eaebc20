<?php
declare(strict_types=1);

namespace Corvala\Demo;

// How the launcher runs programs and looks at processes. Everything it starts
// stays in its process group, so that Corvala's last resort (SIGKILL to the
// group) reaches all of it.
final class Processes
{
    // How often a wait for a program looks again. PostgreSQL is ready within
    // tens of milliseconds, so a coarser step would be most of the wait.
    public const STEP = 0.005;

    // The environment of every program the launcher starts.
    public static function environment(): array
    {
        $environment = getenv();
        // Messages of the PostgreSQL programs land in the logs; keep them readable.
        $environment['LC_MESSAGES'] = 'C';
        unset($environment['PGHOST'], $environment['PGPORT'], $environment['PGDATA'], $environment['PGUSER'], $environment['PGDATABASE']);
        return $environment;
    }

    // Runs a program without a shell, its output appended to a log, and waits
    // for it. Answers its exit status, or null when it had to be killed.
    // Whatever the checkpoint throws while it waits ends the program first
    // (asked, then killed), so that a stop is not kept waiting by it.
    public static function run(array $command, BoundedLog $log, LogPipes $pipes, float $timeout = 120.0, ?\Closure $checkpoint = null): ?int
    {
        // Through a pipe, so that the log's bound holds for this output too.
        $process = proc_open($command, [0 => ['file', '/dev/null', 'r'], 1 => ['pipe', 'w'], 2 => ['redirect', 1]], $streams, null, self::environment());
        if ($process === false) {
            return 127;
        }
        $pipes->add($streams[1], $log);
        $deadline = microtime(true) + $timeout;
        while (true) {
            $status = proc_get_status($process);
            if (!$status['running']) {
                break;
            }
            if (microtime(true) > $deadline) {
                proc_terminate($process, SIGKILL);
                $status = null;
                break;
            }
            try {
                if ($checkpoint !== null) {
                    $checkpoint();
                }
            } catch (\Throwable $reason) {
                proc_terminate($process, SIGTERM);
                for ($waited = 0.0; proc_get_status($process)['running']; $waited += self::STEP) {
                    if ($waited > 5.0) {
                        proc_terminate($process, SIGKILL);
                    }
                    $pipes->wait(self::STEP);
                }
                $pipes->finish($streams[1]);
                proc_close($process);
                throw $reason;
            }
            $pipes->wait(self::STEP);
        }
        $pipes->finish($streams[1]);
        proc_close($process);
        return $status === null ? null : $status['exitcode'];
    }

    // Whether a process exists and has not ended: a zombie nobody reaps has.
    public static function alive(int $pid): bool
    {
        // A process that ended between the listing and this read has no file.
        $stat = @file_get_contents("/proc/$pid/stat");
        return $stat !== false && preg_match('/\) [ZX] /', $stat) !== 1;
    }

    /** @param int[] $processes */
    public static function anyAlive(array $processes): bool
    {
        foreach ($processes as $pid) {
            if (self::alive($pid)) {
                return true;
            }
        }
        return false;
    }

    /** @return int[] */
    public static function childrenOf(int $parent): array
    {
        return self::children($parent, null);
    }

    // The children of a process and the processes of a process group,
    // whoever their parent is now, from one reading of /proc.
    /** @return int[] */
    public static function children(int $parent, ?int $group): array
    {
        $found = [];
        foreach (glob('/proc/[0-9]*/stat') ?: [] as $stat) {
            // As in alive(): the process may have ended since the listing.
            $text = @file_get_contents($stat);
            // The command name in parentheses may hold spaces; the fields after it do not.
            if ($text !== false && preg_match('/\) \S+ (\d+) (\d+) /', $text, $match)
                && ((int)$match[1] === $parent || ($group !== null && (int)$match[2] === $group))) {
                $found[] = (int)basename(dirname($stat));
            }
        }
        return $found;
    }

    // Sends a signal to a process that may have ended already, which is then
    // not an error.
    public static function signal(int $pid, int $signal): void
    {
        if (!posix_kill($pid, $signal) && posix_get_last_error() !== 3) {
            fwrite(STDERR, "Could not signal process $pid: " . posix_strerror(posix_get_last_error()) . "\n");
        }
    }

    // Waits until none of the processes is alive; answers whether they ended in time.
    /** @param int[] $processes */
    public static function waitForEnd(array $processes, float $seconds, LogPipes $pipes): bool
    {
        $deadline = microtime(true) + $seconds;
        while (self::anyAlive($processes)) {
            if (microtime(true) > $deadline) {
                return false;
            }
            $pipes->wait(self::STEP);
        }
        return true;
    }

    public static function user(): string
    {
        return posix_getpwuid(posix_geteuid())['name'] ?? 'corvala';
    }
}

// A process held through a process descriptor (pidfd), so that what is
// checked about it and the signal it is sent concern one process, even when
// it ends meanwhile and its number goes to another. Where PHP cannot reach
// pidfd_open (no FFI), the number stands in for it.
final class ProcessHandle
{
    private static ?\FFI $libc = null;

    private function __construct(public readonly int $pid, private int $descriptor)
    {
    }

    public static function open(int $pid): ?self
    {
        $libc = self::libc();
        if ($libc === null) {
            return Processes::alive($pid) ? new self($pid, -1) : null;
        }
        $descriptor = $libc->pidfd_open($pid, 0);
        return $descriptor < 0 ? null : new self($pid, $descriptor);
    }

    public function signal(int $signal): void
    {
        $libc = self::libc();
        if ($this->descriptor < 0 || $libc === null) {
            Processes::signal($this->pid, $signal);
        } elseif ($libc->pidfd_send_signal($this->descriptor, $signal, null, 0) !== 0) {
            fwrite(STDERR, "Could not signal process {$this->pid}.\n");
        }
    }

    // Whether the process ended within the given time.
    public function waitForEnd(float $seconds, LogPipes $pipes): bool
    {
        $deadline = microtime(true) + $seconds;
        while ($this->alive()) {
            if (microtime(true) > $deadline) {
                return false;
            }
            $pipes->wait(Processes::STEP);
        }
        return true;
    }

    private function alive(): bool
    {
        $libc = self::libc();
        if ($this->descriptor >= 0 && $libc !== null && $libc->pidfd_send_signal($this->descriptor, 0, null, 0) !== 0) {
            return false;
        }
        // A zombie still takes signals but has ended.
        return Processes::alive($this->pid);
    }

    public function close(): void
    {
        if ($this->descriptor >= 0) {
            self::libc()?->close($this->descriptor);
            $this->descriptor = -1;
        }
    }

    private static function libc(): ?\FFI
    {
        if (self::$libc === null && class_exists(\FFI::class)) {
            try {
                self::$libc = \FFI::cdef('int pidfd_open(int pid, unsigned int flags);
                    int pidfd_send_signal(int pidfd, int sig, void *info, unsigned int flags); int close(int fd);', 'libc.so.6');
            } catch (\Throwable) {
                // FFI is off in this PHP's settings; numbers are used instead.
            }
        }
        return self::$libc;
    }
}
