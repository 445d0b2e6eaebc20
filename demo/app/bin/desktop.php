<?php
declare(strict_types=1);

// Runs the demonstration web application for Corvala: a private PostgreSQL
// cluster and PHP's built-in web server on the data folder. Progress goes to
// standard output as one JSON object per line; everything else goes to the
// logs folder. Corvala signals only this process, so it stops what it started.

namespace Corvala\Demo;

require __DIR__ . '/../lib/settings.php';

// Standard output carries launcher messages only.
ini_set('display_errors', 'stderr');

const DATABASE = 'corvala';
const WEB_WORKERS = 4;
const BACKUPS_KEPT = 10;

final class Stop extends \Exception
{
}

final class Launcher
{
    private bool $stopRequested = false;
    private int $parent = 0;
    private string $data;
    private string $postgresBin;
    private string $timezone;
    private string $cluster;
    private string $socketDir;
    private string $logs;
    private bool $databaseRunning = false;
    /** @var resource|null */
    private $web = null;
    private ?int $webPid = null;
    /** @var int[] */
    private array $webWorkers = [];

    public function __construct(array $arguments)
    {
        $options = self::options($arguments);
        $this->data = rtrim($options['data'] ?? '', '/');
        $this->postgresBin = rtrim($options['postgres'] ?? '', '/');
        $this->timezone = $options['timezone'] ?? 'UTC';
        // PHP carries its own time-zone database and PostgreSQL reads the
        // system's; a name must be known to both, or the database would not start.
        if (!in_array($this->timezone, \DateTimeZone::listIdentifiers(\DateTimeZone::ALL_WITH_BC), true)
            || preg_match('#^[A-Za-z0-9_+-]+(/[A-Za-z0-9_+-]+)*$#', $this->timezone) !== 1
            || !is_file('/usr/share/zoneinfo/' . $this->timezone)) {
            $this->timezone = 'UTC';
        }
        date_default_timezone_set($this->timezone);
        $this->cluster = $this->data . '/postgres';
        $this->logs = $this->data . '/logs';
        $this->socketDir = $this->data . '/run';
    }

    private static function options(array $arguments): array
    {
        $options = [];
        for ($i = 1; $i < count($arguments); $i++) {
            if (str_starts_with($arguments[$i], '--') && $i + 1 < count($arguments)) {
                $options[substr($arguments[$i], 2)] = $arguments[++$i];
            }
        }
        return $options;
    }

    public function run(): int
    {
        try {
            return $this->runOrFail();
        } catch (Stop) {
            $this->shutDown();
            return 0;
        }
    }

    private function runOrFail(): int
    {
        if (function_exists('posix_geteuid') && posix_geteuid() === 0) {
            return $this->fail('Corvala cannot run its database as the administrator (root). Start Corvala as a regular user.');
        }
        if (!extension_loaded('pdo_pgsql')) {
            return $this->fail("PHP lacks its PostgreSQL driver (pdo_pgsql), so Corvala cannot reach its database. Install the package php8.2-pgsql.");
        }
        if (!function_exists('pcntl_async_signals') || !function_exists('posix_kill')) {
            return $this->fail('PHP lacks its process control modules (pcntl and posix), so Corvala cannot run its server.');
        }
        if ($this->data === '' || !is_dir($this->data)) {
            return $this->fail('Corvala started its server without a data folder.');
        }
        if (!is_executable($this->postgresBin . '/postgres')) {
            return $this->fail('The PostgreSQL programs are missing from ' . $this->postgresBin . '.');
        }
        $this->parent = posix_getppid();
        pcntl_async_signals(true);
        foreach ([SIGTERM, SIGINT, SIGHUP] as $signal) {
            pcntl_signal($signal, function (): void {
                $this->stopRequested = true;
            });
        }

        $settings = Settings::load($this->data . '/settings.env');
        $port = $settings->portNumber();
        if ($port === null) {
            return $this->fail('The port "' . $settings->port . '" in the settings is not a number from 1024 to 65535. Choose another port in Corvala\'s settings.');
        }
        $host = $settings->share ? '0.0.0.0' : '127.0.0.1';
        if (!self::portIsFree($host, $port)) {
            return $this->fail("Port $port is already in use by another program. Choose another port in Corvala's settings, or quit the program that uses it.");
        }

        $this->say(['status' => 'Preparing the database']);
        foreach (['', '/logs', '/backups', '/run', '/uploads', '/sessions', '/tmp'] as $folder) {
            if (!is_dir($this->data . $folder) && !@mkdir($this->data . $folder, 0700, true)) {
                return $this->fail('Corvala could not make the folder ' . $this->data . $folder . '.');
            }
        }
        @chmod($this->socketDir, 0700);
        if (!is_file($this->cluster . '/PG_VERSION')) {
            if (!$this->createCluster()) {
                return $this->fail('Corvala could not create its database. The details are in ' . $this->logs . '/postgres.log.');
            }
        }
        $version = trim((string)@file_get_contents($this->cluster . '/PG_VERSION'));
        if ($version !== '15') {
            return $this->fail("The database in {$this->cluster} was made by PostgreSQL $version; this Corvala carries PostgreSQL 15.");
        }
        $this->checkpoint();

        $this->say(['status' => 'Starting the database']);
        if (!$this->startDatabase()) {
            return $this->fail('The database could not start. The details are in ' . $this->logs . '/postgres.log.');
        }
        $this->checkpoint();

        $this->say(['status' => 'Updating the database']);
        try {
            $hasAccount = $this->migrate();
        } catch (\PDOException $error) {
            fwrite(STDERR, 'Schema update failed: ' . $error->getMessage() . "\n");
            $this->stopDatabase();
            return $this->fail('The database could not be updated. The details are in ' . $this->logs . '/desktop-errors.log.');
        }
        $this->checkpoint();

        $this->say(['status' => 'Starting the web server']);
        $problem = $this->startWebServer($host, $port, $settings);
        if ($problem !== null) {
            $this->stopWebServer();
            $this->stopDatabase();
            return $this->fail($problem);
        }

        $base = "http://127.0.0.1:$port/";
        $ready = ['ready' => true, 'url' => $base, 'open' => $base . ($hasAccount ? 'login' : 'setup')];
        if ($settings->share) {
            $ready['network'] = 'http://' . self::networkName() . ".local:$port/";
        }
        $this->say($ready);

        while (true) {
            $this->checkpoint();
            if (!$this->webServerRuns()) {
                $this->shutDown();
                return $this->fail('The web server stopped unexpectedly. The details are in ' . $this->logs . '/web.log.');
            }
            if (!$this->databaseRuns()) {
                $this->databaseRunning = false;
                $this->shutDown();
                return $this->fail('The database stopped unexpectedly. The details are in ' . $this->logs . '/postgres.log.');
            }
            usleep(250000);
        }
    }

    // Throws Stop once Corvala asked the launcher to end, or went away
    // without asking: a database nobody supervises must not go on running.
    private function checkpoint(): void
    {
        if ($this->stopRequested || posix_getppid() !== $this->parent) {
            throw new Stop();
        }
    }

    private function say(array $message): void
    {
        @fwrite(STDOUT, json_encode($message, JSON_UNESCAPED_SLASHES | JSON_UNESCAPED_UNICODE) . "\n");
        @fflush(STDOUT);
    }

    private function fail(string $text): int
    {
        $this->say(['error' => $text]);
        return 1;
    }

    private static function portIsFree(string $host, int $port): bool
    {
        $socket = @stream_socket_server("tcp://$host:$port", $code, $message);
        if ($socket === false) {
            return false;
        }
        fclose($socket);
        return true;
    }

    private static function networkName(): string
    {
        $name = strtolower(explode('.', (string)gethostname())[0]);
        $name = preg_replace('/[^a-z0-9-]+/', '-', $name) ?? '';
        return trim($name, '-') !== '' ? trim($name, '-') : 'localhost';
    }

    // Runs a program without a shell, its output appended to a log file, and
    // waits for it. Answers its exit status, or null when it had to be killed.
    private function runProgram(array $command, string $log, float $timeout = 120.0): ?int
    {
        $output = fopen($log, 'a');
        if ($output === false) {
            $output = fopen('/dev/null', 'w');
        }
        @chmod($log, 0600);
        $process = proc_open($command, [0 => ['file', '/dev/null', 'r'], 1 => $output, 2 => $output], $pipes, null, $this->childEnvironment());
        fclose($output);
        if ($process === false) {
            return 127;
        }
        $deadline = microtime(true) + $timeout;
        while (true) {
            $status = proc_get_status($process);
            if (!$status['running']) {
                proc_close($process);
                return $status['exitcode'];
            }
            if (microtime(true) > $deadline) {
                proc_terminate($process, SIGKILL);
                proc_close($process);
                return null;
            }
            usleep(20000);
        }
    }

    private function childEnvironment(): array
    {
        $environment = getenv();
        // Messages of the PostgreSQL programs land in the logs; keep them readable.
        $environment['LC_MESSAGES'] = 'C';
        unset($environment['PGHOST'], $environment['PGPORT'], $environment['PGDATA'], $environment['PGUSER'], $environment['PGDATABASE']);
        return $environment;
    }

    private function pg(string $program): string
    {
        return $this->postgresBin . '/' . $program;
    }

    private static function user(): string
    {
        return posix_getpwuid(posix_geteuid())['name'] ?? 'corvala';
    }

    // The cluster is made beside its final place and moved there only when
    // complete, so an interrupted first run never leaves a half-made cluster.
    private function createCluster(): bool
    {
        $fresh = $this->cluster . '.new';
        self::removeTree($fresh);
        $status = $this->runProgram([
            $this->pg('initdb'), '--pgdata=' . $fresh, '--encoding=UTF8', '--no-locale',
            '--username=' . self::user(), '--auth-local=peer', '--auth-host=reject', '--no-instructions',
        ], $this->logs . '/postgres.log');
        if ($status !== 0) {
            self::removeTree($fresh);
            return false;
        }
        // Only this account, only through the socket in the data folder.
        $user = '"' . str_replace('"', '""', self::user()) . '"';
        file_put_contents($fresh . '/pg_hba.conf', "# Corvala's database answers its own user on its own Unix socket only.\nlocal all $user peer\n");
        file_put_contents($fresh . '/postgresql.conf', "\ninclude_if_exists = 'corvala.conf'\n", FILE_APPEND);
        return rename($fresh, $this->cluster);
    }

    private static function removeTree(string $path): void
    {
        if (is_link($path) || is_file($path)) {
            @unlink($path);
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
        @rmdir($path);
    }

    // A value in libpq's connection string, which PDO passes on as it is.
    private static function conninfoValue(string $text): string
    {
        return "'" . str_replace(["\\", "'"], ["\\\\", "\\'"], $text) . "'";
    }

    private static function quoted(string $text): string
    {
        return "'" . str_replace(["\\", "'"], ["\\\\", "''"], $text) . "'";
    }

    private function startDatabase(): bool
    {
        // Unix socket paths are limited to 107 bytes; a deep data folder gets
        // its socket in a private folder of the user's runtime directory.
        if (strlen($this->socketDir . '/.s.PGSQL.5432.lock') > 100) {
            $runtime = getenv('XDG_RUNTIME_DIR') ?: sys_get_temp_dir();
            $this->socketDir = rtrim($runtime, '/') . '/corvala-' . posix_geteuid() . '-' . substr(sha1($this->data), 0, 12);
            if (!is_dir($this->socketDir)) {
                @mkdir($this->socketDir, 0700);
            }
            @chmod($this->socketDir, 0700);
        }
        $settings = [
            'listen_addresses' => self::quoted(''),
            'unix_socket_directories' => self::quoted($this->socketDir),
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
        file_put_contents($this->cluster . '/corvala.conf', $conf);
        @chmod($this->cluster, 0700);

        if (!$this->clearStalePidFile()) {
            return false;
        }
        $status = $this->runProgram([
            $this->pg('pg_ctl'), 'start', '--pgdata=' . $this->cluster, '--log=' . $this->logs . '/postgres.log',
            '--wait', '--timeout=60', '--silent',
        ], $this->logs . '/postgres.log', 90.0);
        $this->databaseRunning = $status === 0;
        if (!$this->databaseRunning && $this->databaseRuns()) {
            // Started, but too late for pg_ctl's patience: it must not stay behind.
            $this->databaseRunning = true;
            $this->stopDatabase();
        }
        return $this->databaseRunning;
    }

    private function postmasterPid(): ?int
    {
        $text = @file_get_contents($this->cluster . '/postmaster.pid');
        if ($text === false) {
            return null;
        }
        $pid = (int)strtok($text, "\n");
        return $pid > 0 ? $pid : null;
    }

    // A postmaster.pid left by a run that was killed either names a process
    // that is gone (or now something else), or a postmaster that outlived its
    // launcher; the first is removed, the second is stopped.
    private function clearStalePidFile(): bool
    {
        $pid = $this->postmasterPid();
        if ($pid === null) {
            return true;
        }
        if (self::alive($pid) && in_array($pid, $this->clusterProcesses(), true)) {
            fwrite(STDERR, "A database of an earlier run still runs (process $pid); stopping it.\n");
            $this->runProgram([$this->pg('pg_ctl'), 'stop', '--pgdata=' . $this->cluster, '--mode=fast', '--wait', '--timeout=30', '--silent'], $this->logs . '/postgres.log', 40.0);
        } else {
            fwrite(STDERR, "Removing the stale postmaster.pid of an earlier run (process $pid is gone).\n");
            @unlink($this->cluster . '/postmaster.pid');
        }
        // Server processes of a killed postmaster end on their own once they
        // notice; a new postmaster cannot start while they hold its memory.
        $deadline = microtime(true) + 10.0;
        while ($this->clusterProcesses() !== [] && microtime(true) < $deadline) {
            usleep(50000);
        }
        foreach ($this->clusterProcesses() as $leftover) {
            fwrite(STDERR, "Killing the leftover database process $leftover.\n");
            @posix_kill($leftover, SIGKILL);
        }
        if (is_file($this->cluster . '/postmaster.pid') && !self::alive((int)$this->postmasterPid())) {
            @unlink($this->cluster . '/postmaster.pid');
        }
        // PostgreSQL takes a process that ended but was never reaped (as
        // happens in containers without an init) for a live owner of its
        // socket's lock file; the launcher knows better.
        $lock = $this->socketDir . '/.s.PGSQL.5432.lock';
        $owner = (int)strtok((string)@file_get_contents($lock), "\n");
        if (is_file($lock) && !self::alive($owner)) {
            @unlink($lock);
            @unlink($this->socketDir . '/.s.PGSQL.5432');
        }
        return !is_file($this->cluster . '/postmaster.pid');
    }

    // Live PostgreSQL processes of this user that work in this cluster's folder.
    private function clusterProcesses(): array
    {
        $cluster = realpath($this->cluster);
        $found = [];
        foreach (glob('/proc/[0-9]*') ?: [] as $folder) {
            $pid = (int)basename($folder);
            $executable = @readlink("$folder/exe");
            if ($executable !== false && basename($executable) === 'postgres' && @readlink("$folder/cwd") === $cluster && self::alive($pid)) {
                $found[] = $pid;
            }
        }
        return $found;
    }

    // Whether a process exists and has not ended: a zombie nobody reaps has.
    private static function alive(int $pid): bool
    {
        $stat = @file_get_contents("/proc/$pid/stat");
        return $stat !== false && preg_match('/\) [ZX] /', $stat) !== 1;
    }

    private function databaseRuns(): bool
    {
        $pid = $this->postmasterPid();
        return $pid !== null && self::alive($pid);
    }

    private function connect(string $database): \PDO
    {
        return new \PDO('pgsql:host=' . self::conninfoValue($this->socketDir) . ';dbname=' . $database, self::user(), null, [
            \PDO::ATTR_ERRMODE => \PDO::ERRMODE_EXCEPTION,
            \PDO::ATTR_EMULATE_PREPARES => false,
        ]);
    }

    // Creates the application's database on first use and brings its schema
    // up to date. Answers whether an account exists already.
    private function migrate(): bool
    {
        $server = $this->connect('postgres');
        $exists = $server->prepare('SELECT 1 FROM pg_database WHERE datname = ?');
        $exists->execute([DATABASE]);
        if ($exists->fetchColumn() === false) {
            $server->exec('CREATE DATABASE ' . DATABASE . " ENCODING 'UTF8' TEMPLATE template0");
        }
        $server = null;

        $db = $this->connect(DATABASE);
        $db->exec('CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL)');
        $current = $db->query('SELECT max(version) FROM schema_version')->fetchColumn();
        $current = $current === null ? 0 : (int)$current;
        $migrations = require __DIR__ . '/../lib/migrations.php';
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

    private function startWebServer(string $host, int $port, Settings $settings): ?string
    {
        $web = dirname(__DIR__) . '/web';
        $log = $this->logs . '/web.log';
        // Each request is logged; keep one earlier generation only.
        if (is_file($log) && filesize($log) > 4 * 1024 * 1024) {
            @rename($log, $log . '.1');
        }
        $output = fopen($log, 'a');
        @chmod($log, 0600);
        $environment = $this->childEnvironment();
        $environment['PHP_CLI_SERVER_WORKERS'] = (string)WEB_WORKERS;
        $environment['CORVALA_DATA'] = $this->data;
        $environment['CORVALA_DB_SOCKET'] = $this->socketDir;
        $environment['CORVALA_DB_NAME'] = DATABASE;
        $environment['CORVALA_DB_USER'] = self::user();
        $environment['CORVALA_TIMEZONE'] = $this->timezone;
        $environment['CORVALA_SHARED'] = $settings->share ? '1' : '0';
        $environment['CORVALA_AI_CONFIGURED'] = $settings->apiKey !== '' ? '1' : '0';
        $environment['CORVALA_AI_BASE_URL'] = $settings->baseUrl;
        $environment['CORVALA_AI_MODEL'] = $settings->model;
        unset($environment['ANTHROPIC_API_KEY']);
        $ini = [
            'display_errors=0', 'log_errors=1', 'expose_php=0',
            'upload_max_filesize=10M', 'post_max_size=11M', 'max_file_uploads=1',
            'upload_tmp_dir=' . $this->data . '/tmp',
            'session.save_path=' . $this->data . '/sessions',
            // Debian leaves session clean-up to a cron job that never sees this folder.
            'session.gc_maxlifetime=' . (31 * 24 * 3600), 'session.gc_probability=1', 'session.gc_divisor=100',
            'session.use_strict_mode=1', 'session.use_only_cookies=1',
            'session.cookie_httponly=1', 'session.cookie_samesite=Lax',
            'date.timezone=' . $this->timezone,
        ];
        $command = [PHP_BINARY];
        foreach ($ini as $setting) {
            $command[] = '-d';
            $command[] = $setting;
        }
        array_push($command, '-S', "$host:$port", '-t', $web . '/public', $web . '/router.php');
        $process = proc_open($command, [0 => ['file', '/dev/null', 'r'], 1 => $output, 2 => $output], $pipes, $web, $environment);
        fclose($output);
        if ($process === false) {
            return 'The web server could not be started.';
        }
        $this->web = $process;
        $this->webPid = proc_get_status($process)['pid'];

        $deadline = microtime(true) + 20.0;
        while (microtime(true) < $deadline) {
            $this->checkpoint();
            if (!$this->webServerRuns()) {
                $this->web = null;
                $this->webPid = null;
                if (!self::portIsFree($host, $port)) {
                    return "Port $port is already in use by another program. Choose another port in Corvala's settings, or quit the program that uses it.";
                }
                return 'The web server could not start. The details are in ' . $log . '.';
            }
            if (self::answers($port)) {
                // Remembered now: a worker whose parent died is nobody's child.
                $this->webWorkers = self::childrenOf($this->webPid);
                return null;
            }
            usleep(50000);
        }
        return 'The web server did not answer. The details are in ' . $log . '.';
    }

    private static function answers(int $port): bool
    {
        $connection = @stream_socket_client("tcp://127.0.0.1:$port", $code, $message, 1.0);
        if ($connection === false) {
            return false;
        }
        stream_set_timeout($connection, 2);
        fwrite($connection, "GET /health HTTP/1.0\r\nHost: 127.0.0.1:$port\r\n\r\n");
        $line = (string)fgets($connection);
        fclose($connection);
        return (bool)preg_match('#^HTTP/1\.[01] 200 #', $line);
    }

    private function webServerRuns(): bool
    {
        return $this->web !== null && proc_get_status($this->web)['running'];
    }

    // PHP's web server does not pass a SIGTERM on to its workers, so they
    // are signalled one by one.
    private function stopWebServer(): void
    {
        if ($this->webPid === null) {
            return;
        }
        $processes = array_unique(array_merge([$this->webPid], $this->webWorkers, self::childrenOf($this->webPid)));
        // A remembered pid may have ended long ago and now name another program.
        $processes = array_values(array_filter($processes, [self::class, 'isWebServer']));
        foreach ($processes as $pid) {
            @posix_kill($pid, SIGTERM);
        }
        $deadline = microtime(true) + 5.0;
        while (microtime(true) < $deadline && self::anyAlive($processes)) {
            if ($this->web !== null) {
                proc_get_status($this->web);
            }
            usleep(20000);
        }
        foreach (array_filter($processes, [self::class, 'isWebServer']) as $pid) {
            @posix_kill($pid, SIGKILL);
        }
        if ($this->web !== null) {
            proc_close($this->web);
        }
        $this->web = null;
        $this->webPid = null;
        $this->webWorkers = [];
    }

    private static function isWebServer(int $pid): bool
    {
        $arguments = explode("\0", (string)@file_get_contents("/proc/$pid/cmdline"));
        return self::alive($pid) && in_array('-S', $arguments, true) && in_array(dirname(__DIR__) . '/web/router.php', $arguments, true);
    }

    private static function childrenOf(int $parent): array
    {
        $children = [];
        foreach (glob('/proc/[0-9]*/stat') ?: [] as $stat) {
            $text = @file_get_contents($stat);
            // The command name in parentheses may hold spaces; the fields after it do not.
            if ($text !== false && preg_match('/\) \S+ (\d+) /', $text, $match) && (int)$match[1] === $parent) {
                $children[] = (int)basename(dirname($stat));
            }
        }
        return $children;
    }

    private static function anyAlive(array $processes): bool
    {
        foreach ($processes as $pid) {
            if (self::alive($pid)) {
                return true;
            }
        }
        return false;
    }

    private function backUp(): void
    {
        $folder = $this->data . '/backups';
        if (!is_dir($folder) && !@mkdir($folder, 0700, true)) {
            return;
        }
        // Milliseconds, so that two stops within a second keep two backups.
        $now = \DateTimeImmutable::createFromFormat('U.u', sprintf('%.6F', microtime(true)))->setTimezone(new \DateTimeZone($this->timezone));
        $name = 'corvala-' . $now->format('Ymd-His-v') . '.dump';
        $partial = "$folder/.$name.partial";
        $status = $this->runProgram([
            $this->pg('pg_dump'), '--host=' . $this->socketDir, '--username=' . self::user(),
            '--format=custom', '--compress=6', '--file=' . $partial, DATABASE,
        ], $this->logs . '/postgres.log', 20.0);
        if ($status !== 0) {
            @unlink($partial);
            fwrite(STDERR, "The backup could not be written.\n");
            return;
        }
        @chmod($partial, 0600);
        rename($partial, "$folder/$name");
        $backups = glob("$folder/corvala-*.dump") ?: [];
        sort($backups);
        foreach (array_slice($backups, 0, max(0, count($backups) - BACKUPS_KEPT)) as $old) {
            @unlink($old);
        }
    }

    private function stopDatabase(): void
    {
        if (!$this->databaseRunning) {
            return;
        }
        $stop = [$this->pg('pg_ctl'), 'stop', '--pgdata=' . $this->cluster, '--wait', '--timeout=20', '--silent'];
        if ($this->runProgram([...$stop, '--mode=fast'], $this->logs . '/postgres.log', 25.0) !== 0) {
            $this->runProgram([...$stop, '--mode=immediate'], $this->logs . '/postgres.log', 25.0);
        }
        $this->databaseRunning = false;
    }

    // The web server goes first so that nothing writes while the backup is
    // taken; the backup needs the database, which therefore stops last.
    private function shutDown(): void
    {
        $this->stopWebServer();
        if ($this->databaseRunning && $this->databaseRuns()) {
            $this->backUp();
        }
        $this->stopDatabase();
    }
}

exit((new Launcher($argv))->run());
