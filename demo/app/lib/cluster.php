<?php
declare(strict_types=1);

namespace Corvala\Demo;

require_once __DIR__ . '/connection.php';
require_once __DIR__ . '/logs.php';
require_once __DIR__ . '/processes.php';

// The private PostgreSQL cluster in the data folder: made once, started and
// stopped with every run, and recovered from a run that was killed.
//
// The postmaster is started directly, not through pg_ctl, so that it stays
// in the launcher's process group (pg_ctl gives it a session of its own,
// which Corvala's SIGKILL to the group does not reach) and so that the
// launcher can watch it become ready and end without pg_ctl's 100 ms steps.
final class Cluster
{
    public const VERSION = '15';

    private string $socketFolder;
    // A socket folder of a random name is the launcher's to remove.
    private bool $socketFolderIsOwn = false;
    /** @var resource|null */
    private $process = null;
    private int $pid = 0;
    private bool $ready = false;
    /** @var resource|null */
    private $output = null;

    public function __construct(
        public readonly string $folder,
        private readonly string $programs,
        private readonly string $timezone,
        private readonly string $defaultSocketFolder,
        private readonly BoundedLog $log,
        private readonly LogPipes $pipes,
    ) {
        $this->socketFolder = $defaultSocketFolder;
    }

    public function exists(): bool
    {
        return is_file($this->folder . '/PG_VERSION');
    }

    public function version(): string
    {
        $text = file_get_contents($this->folder . '/PG_VERSION');
        return $text === false ? '' : trim($text);
    }

    public function socketFolder(): string
    {
        return $this->socketFolder;
    }

    public function connect(string $database): \PDO
    {
        return connect($this->socketFolder, $database, Processes::user());
    }

    // The cluster is made beside its final place and moved there only when
    // complete, so an interrupted first run never leaves a half-made cluster.
    // A stop asked for meanwhile (the checkpoint throws) ends initdb then
    // and there, which on a slow disk may be many seconds before its end.
    public function create(?\Closure $checkpoint = null): bool
    {
        $fresh = $this->folder . '.new';
        self::removeTree($fresh);
        $user = Processes::user();
        try {
            $status = Processes::run([
                $this->program('initdb'), '--pgdata=' . $fresh, '--encoding=UTF8', '--no-locale',
                '--username=' . $user, '--auth-local=peer', '--auth-host=reject', '--no-instructions',
            ], $this->log, $this->pipes, checkpoint: $checkpoint);
        } catch (\Throwable $reason) {
            self::removeTree($fresh);
            throw $reason;
        }
        if ($status !== 0) {
            self::removeTree($fresh);
            return false;
        }
        // Only this account, only through the socket in the data folder.
        $quoted = '"' . str_replace('"', '""', $user) . '"';
        return file_put_contents($fresh . '/pg_hba.conf', "# Corvala's database answers its own user on its own Unix socket only.\nlocal all $quoted peer\n") !== false
            && file_put_contents($fresh . '/postgresql.conf', "\ninclude_if_exists = 'corvala.conf'\n", FILE_APPEND) !== false
            && rename($fresh, $this->folder);
    }

    // Starts the postmaster and waits until its postmaster.pid says "ready".
    // $checkpoint is called while waiting and may throw to abandon the start;
    // stop() then ends what was started. $launched is called once the
    // postmaster runs, with its socket folder settled, before the wait.
    public function start(\Closure $checkpoint, float $timeout = 60.0, ?\Closure $launched = null): bool
    {
        if (!$this->prepareSocketFolder()) {
            return false;
        }
        $settings = [
            'listen_addresses' => self::quoted(''),
            'unix_socket_directories' => self::quoted($this->socketFolder),
            'unix_socket_permissions' => '0700',
            'timezone' => self::quoted($this->timezone),
            'log_timezone' => self::quoted($this->timezone),
            'shared_buffers' => self::quoted('32MB'),
            'max_connections' => '40',
        ];
        $conf = "# Written by Corvala's launcher at every start.\n";
        foreach ($settings as $name => $value) {
            $conf .= "$name = $value\n";
        }
        if (file_put_contents($this->folder . '/corvala.conf', $conf) === false || !chmod($this->folder, 0700)) {
            return false;
        }
        if (!$this->clearStaleRun()) {
            return false;
        }

        // The server's messages come through a pipe, so that the launcher can
        // keep its log under a bound while it runs.
        $process = proc_open([$this->program('postgres'), '-D', $this->folder],
            [0 => ['file', '/dev/null', 'r'], 1 => ['pipe', 'w'], 2 => ['redirect', 1]], $pipes, null, Processes::environment());
        if ($process === false) {
            return false;
        }
        $this->process = $process;
        $this->pid = proc_get_status($process)['pid'];
        $this->output = $pipes[1];
        $this->pipes->add($this->output, $this->log);
        if ($launched !== null) {
            $launched();
        }

        $deadline = microtime(true) + $timeout;
        while (!$this->isReady()) {
            $checkpoint();
            if (!$this->runs()) {
                $this->stop();
                return false;
            }
            if (microtime(true) > $deadline) {
                fwrite(STDERR, "The database was not ready after $timeout seconds.\n");
                $this->stop();
                return false;
            }
            $this->pipes->wait(Processes::STEP);
        }
        $this->ready = true;
        return true;
    }

    public function runs(): bool
    {
        return $this->process !== null && proc_get_status($this->process)['running'];
    }

    // Whether the server started by this launcher runs and was ready.
    public function serves(): bool
    {
        return $this->ready && $this->runs();
    }

    // A fast shutdown (SIGINT): sessions end, the server writes its
    // checkpoint and exits, which the launcher waits for. A server that does
    // not end in time is stopped at once (SIGQUIT), then killed.
    public function stop(): void
    {
        if ($this->process === null) {
            return;
        }
        foreach ([[SIGINT, 20.0], [SIGQUIT, 5.0], [SIGKILL, 5.0]] as [$signal, $patience]) {
            if (!$this->runs()) {
                break;
            }
            Processes::signal($this->pid, $signal);
            $deadline = microtime(true) + $patience;
            while ($this->runs() && microtime(true) < $deadline) {
                $this->pipes->wait(Processes::STEP);
            }
        }
        $this->pipes->finish($this->output);
        proc_close($this->process);
        $this->process = null;
        $this->output = null;
        $this->ready = false;
        if ($this->socketFolderIsOwn) {
            self::removeTree($this->socketFolder);
            $this->socketFolderIsOwn = false;
        }
    }

    // Whether the postmaster this launcher started says it accepts
    // connections; line 8 of postmaster.pid is its status.
    private function isReady(): bool
    {
        // Absent until the server has written it.
        $text = @file_get_contents($this->folder . '/postmaster.pid');
        if ($text === false) {
            return false;
        }
        $lines = explode("\n", $text);
        return count($lines) >= 8 && (int)$lines[0] === $this->pid && trim($lines[7]) === 'ready';
    }

    private function program(string $name): string
    {
        return $this->programs . '/' . $name;
    }

    private static function quoted(string $text): string
    {
        return "'" . str_replace(["\\", "'"], ["\\\\", "''"], $text) . "'";
    }

    // Unix socket paths are limited to 107 bytes; a deep data folder gets its
    // socket in a folder of the user's runtime directory, or of the temporary
    // folder. A folder there of the expected name is used only when it is
    // the user's own, private and not a link; else one of a random name is made.
    private function prepareSocketFolder(): bool
    {
        $this->socketFolder = $this->defaultSocketFolder;
        if (strlen($this->socketFolder . '/.s.PGSQL.5432.lock') <= 100) {
            return self::isPrivateFolder($this->socketFolder, true);
        }
        $runtime = getenv('XDG_RUNTIME_DIR');
        $base = rtrim($runtime !== false && $runtime !== '' && self::isPrivateFolder($runtime) ? $runtime : sys_get_temp_dir(), '/');
        $named = $base . '/corvala-' . posix_geteuid() . '-' . substr(sha1($this->folder), 0, 12);
        // Fails when the name exists already, which the check below judges.
        @mkdir($named, 0700);
        if (self::isPrivateFolder($named, true)) {
            $this->socketFolder = $named;
            return true;
        }
        fwrite(STDERR, "$named is not a private folder of this user; the database's socket goes elsewhere.\n");
        for ($attempt = 0; $attempt < 10; $attempt++) {
            $random = $base . '/corvala-' . bin2hex(random_bytes(8));
            // A name taken already fails; another is tried.
            if (@mkdir($random, 0700) && self::isPrivateFolder($random)) {
                $this->socketFolder = $random;
                $this->socketFolderIsOwn = true;
                return true;
            }
        }
        fwrite(STDERR, "No private folder for the database's socket could be made in $base.\n");
        return false;
    }

    // A folder, not a link, owned by this user and closed to others. When
    // $repair is set, an own folder of other permissions is closed first.
    private static function isPrivateFolder(string $path, bool $repair = false): bool
    {
        clearstatcache();
        // A folder that is not there is not private either.
        $stat = @lstat($path);
        if ($stat === false || ($stat['mode'] & 0170000) !== 0040000 || $stat['uid'] !== posix_geteuid()) {
            return false;
        }
        if (($stat['mode'] & 0777) !== 0700) {
            // lstat said a folder, not a link, so this changes the folder itself.
            return $repair && chmod($path, 0700) && self::isPrivateFolder($path);
        }
        return true;
    }

    private function pidFileOwner(): ?int
    {
        // Absent unless a server runs or a killed one left it.
        $text = @file_get_contents($this->folder . '/postmaster.pid');
        if ($text === false) {
            return null;
        }
        $pid = (int)strtok($text, "\n");
        return $pid > 0 ? $pid : null;
    }

    // A postmaster.pid left by a run that was killed either names a process
    // that is gone (or now something else), or a postmaster that outlived its
    // launcher; the first is removed, the second is stopped.
    private function clearStaleRun(): bool
    {
        $pid = $this->pidFileOwner();
        if ($pid !== null) {
            if (Processes::alive($pid) && in_array($pid, $this->clusterProcesses(), true)) {
                fwrite(STDERR, "A database of an earlier run still runs (process $pid); stopping it.\n");
                foreach ([[SIGINT, 30.0], [SIGQUIT, 5.0]] as [$signal, $patience]) {
                    Processes::signal($pid, $signal);
                    if (Processes::waitForEnd([$pid], $patience, $this->pipes)) {
                        break;
                    }
                }
            } else {
                fwrite(STDERR, "Removing the stale postmaster.pid of an earlier run (process $pid is gone).\n");
            }
        }
        // Server processes of a killed postmaster end on their own once they
        // notice; a new postmaster cannot start while they hold its memory.
        Processes::waitForEnd($this->clusterProcesses(), 10.0, $this->pipes);
        foreach ($this->clusterProcesses() as $leftover) {
            fwrite(STDERR, "Killing the leftover database process $leftover.\n");
            Processes::signal($leftover, SIGKILL);
        }
        $owner = $this->pidFileOwner();
        if ($owner !== null && !Processes::alive($owner) && !unlink($this->folder . '/postmaster.pid')) {
            return false;
        }
        // PostgreSQL takes a process that ended but was never reaped (as
        // happens in containers without an init) for a live owner of its
        // socket's lock file; the launcher knows better.
        $lock = $this->socketFolder . '/.s.PGSQL.5432.lock';
        if (is_file($lock)) {
            $text = file_get_contents($lock);
            if ($text !== false && !Processes::alive((int)strtok($text, "\n"))) {
                unlink($lock);
                // The socket may be gone already.
                @unlink($this->socketFolder . '/.s.PGSQL.5432');
            }
        }
        return !is_file($this->folder . '/postmaster.pid');
    }

    // Live PostgreSQL processes of this user that work in this cluster's folder.
    /** @return int[] */
    private function clusterProcesses(): array
    {
        $cluster = realpath($this->folder);
        $found = [];
        foreach (glob('/proc/[0-9]*') ?: [] as $folder) {
            $pid = (int)basename($folder);
            // Processes of other users cannot be read, and any may end meanwhile.
            $executable = @readlink("$folder/exe");
            if ($executable !== false && basename($executable) === 'postgres' && @readlink("$folder/cwd") === $cluster && Processes::alive($pid)) {
                $found[] = $pid;
            }
        }
        return $found;
    }

    private static function removeTree(string $path): void
    {
        if (is_link($path) || (file_exists($path) && !is_dir($path))) {
            unlink($path);
            return;
        }
        if (!is_dir($path)) {
            return;
        }
        foreach (scandir($path) ?: [] as $entry) {
            if ($entry !== '.' && $entry !== '..') {
                self::removeTree($path . '/' . $entry);
            }
        }
        rmdir($path);
    }
}
