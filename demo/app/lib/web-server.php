<?php
declare(strict_types=1);

namespace Corvala\Demo;

require_once __DIR__ . '/logs.php';
require_once __DIR__ . '/processes.php';
require_once __DIR__ . '/web-config.php';

// The web servers: nginx on the port, PHP-FPM behind it on a Unix socket in
// the private socket folder, both run as the user from configuration written
// into the data folder's server/ at every start. Each writes its own logs in
// the logs folder, so nothing they write passes through the launcher, and a
// launcher that is stopped cannot stall them.
final class WebServer
{
    // Upload limit of the application (10 MB for the file) with room for the
    // rest of its form; PHP's post_max_size in the pool says the same.
    public const BODY_LIMIT = '11m';
    public const LOGS = ['web.log', 'web-errors.log', 'php.log'];

    /** @var array<string, resource> the two servers' processes, by name */
    private array $processes = [];
    /** @var array<string, int> */
    private array $pids = [];
    // Set when the server ended at its start because its port was taken.
    public bool $portWasTaken = false;

    public function __construct(private readonly string $data, private readonly string $logs, private readonly LogPipes $pipes)
    {
    }

    public static function webFolder(): string
    {
        return dirname(__DIR__) . '/web';
    }

    // The package's programs: share/corvala/nginx/nginx and php/php-fpm.
    /** @return array<string, string> */
    public static function programs(): array
    {
        $package = dirname(__DIR__, 2);
        return ['php-fpm' => $package . '/php/php-fpm', 'nginx' => $package . '/nginx/nginx'];
    }

    public function folder(): string
    {
        return $this->data . '/server';
    }

    public static function portIsFree(string $host, int $port): bool
    {
        // The reason a port cannot be had does not matter here.
        $socket = @stream_socket_server("tcp://$host:$port", $code, $message);
        if ($socket === false) {
            return false;
        }
        fclose($socket);
        return true;
    }

    // A port that is free on the loopback address now, as the system picks it.
    public static function freeLoopbackPort(): ?int
    {
        $socket = stream_socket_server('tcp://127.0.0.1:0', $code, $message);
        if ($socket === false) {
            return null;
        }
        $name = stream_socket_get_name($socket, false);
        fclose($socket);
        return $name === false ? null : (int)substr($name, strrpos($name, ':') + 1);
    }

    // Starts the servers and waits until they answer the health check.
    // Answers a problem for the user, or null. $checkpoint is called while
    // waiting and may throw to abandon the start; stop() then ends them.
    /** @param array<string, string> $environment the application's whole environment */
    public function start(string $host, int $port, string $socketFolder, array $environment, array $options, \Closure $checkpoint): ?string
    {
        return $this->launch($host, $port, $socketFolder, $environment, $options) ?? $this->waitUntilItAnswers($host, $port, $checkpoint);
    }

    // Writes the configuration and starts both servers without waiting for
    // them, so that their start goes on beside other work. Answers a
    // problem, or null. $options: shared (bool), networkName, timezone.
    /** @param array<string, string> $environment the application's whole environment */
    public function launch(string $host, int $port, string $socketFolder, array $environment, array $options): ?string
    {
        $this->portWasTaken = false;
        foreach (self::programs() as $name => $program) {
            if (!is_executable($program)) {
                return "The web server's program $name is missing from " . dirname($program) . '.';
            }
        }
        $problem = $this->writeConfiguration($host, $port, $socketFolder, $options);
        if ($problem !== null) {
            return $problem;
        }
        $folder = $this->folder();
        // A socket of an earlier run keeps PHP-FPM from listening.
        @unlink($socketFolder . '/php-fpm.sock');
        $programs = self::programs();
        $commands = [
            'php-fpm' => [$programs['php-fpm'], '--nodaemonize', '--fpm-config', "$folder/php-fpm.conf"],
            'nginx' => [$programs['nginx'], '-p', $folder, '-c', "$folder/nginx.conf", '-e', $this->logs . '/web-errors.log'],
        ];
        $errors = ['php-fpm' => 'php.log', 'nginx' => 'web-errors.log'];
        foreach ($commands as $name => $command) {
            // Their working folder is server/, by which a later run knows
            // them; what they say before their logs are open goes to those logs.
            $process = proc_open($command, [0 => ['file', '/dev/null', 'r'], 1 => ['file', $this->logs . '/' . $errors[$name], 'a'],
                2 => ['file', $this->logs . '/' . $errors[$name], 'a']], $pipes, $folder, $environment);
            if ($process === false) {
                return 'The web server could not be started.';
            }
            $this->processes[$name] = $process;
            $this->pids[$name] = proc_get_status($process)['pid'];
        }
        return null;
    }

    // Writes both servers' configuration into server/ from the package's
    // templates. Answers a problem for the user, or null.
    public function writeConfiguration(string $host, int $port, string $socketFolder, array $options): ?string
    {
        $folder = $this->folder();
        foreach ([$folder, $this->data . '/tmp'] as $made) {
            if (!is_dir($made) && !mkdir($made, 0700, true)) {
                return "Corvala could not make the folder $made.";
            }
        }
        try {
            $files = $this->configuration($host, $port, $socketFolder, $options);
        } catch (\InvalidArgumentException $error) {
            return 'The web server cannot run in a folder whose path holds the character $, ", \\ or a control character: ' . $error->getMessage();
        }
        foreach ($files as $name => $text) {
            if (!WebConfig::write("$folder/$name", $text)) {
                return "Corvala could not write the web server's configuration in $folder.";
            }
        }
        return null;
    }

    /** @return array<string, string> file name => text */
    private function configuration(string $host, int $port, string $socketFolder, array $options): array
    {
        $folder = $this->folder();
        $checked = static fn (string $path): string => WebConfig::path($path);
        $listen = '    listen ' . ($host === '0.0.0.0' ? '' : "$host:") . "$port";
        $site = WebConfig::render('nginx-site.conf', [
            'UPSTREAM' => '    server "unix:' . $checked($socketFolder . '/php-fpm.sock') . '";',
            'LISTEN_DEFAULT' => "$listen default_server;",
            'LISTEN' => "$listen;",
            'SERVER_NAMES' => WebConfig::localServerNames($options['networkName'], $options['shared']),
            'ACCESS_LOG' => $checked($this->logs . '/web.log'),
            'TLS' => '',
            // nginx matches the name without the port; the port is the
            // server's own, and a Host that names another one is refused.
            'HOST_PORT_CHECK' => "    if (\$http_host !~ \":$port\$\") {\n        return 421 \"This server answers only for its own names.\\n\";\n    }",
            'WEB' => $checked(self::webFolder()),
            'BODY_LIMIT' => self::BODY_LIMIT,
            'CONF' => $checked(WebConfig::folder()),
            'EXTRA_SERVERS' => '',
        ]);
        $nginx = WebConfig::render('nginx.conf', [
            'RUN' => $checked($folder),
            'LOGS' => $checked($this->logs),
            'TMP' => $checked($this->data . '/tmp'),
            'SITE' => $checked("$folder/site.conf"),
        ]);
        $pool = WebConfig::render('php-fpm-pool.conf', [
            'FPM_LISTEN' => $checked($socketFolder . '/php-fpm.sock'),
            // The user's own: no user to change to, a socket only it reaches.
            'PROCESS_USER' => '',
            'LISTEN_ACCESS' => 'listen.mode = 0600',
            'MAX_CHILDREN' => '4',
            'START_CHILDREN' => '2',
            // The launcher hands the application its settings in the environment.
            'CLEAR_ENV' => 'no',
            'ENVIRONMENT' => '',
            'UPLOAD_TMP' => $checked($this->data . '/tmp'),
            'TIMEZONE' => $checked($options['timezone']),
        ]);
        $fpm = WebConfig::render('php-fpm.conf', [
            'RUN' => $checked($folder),
            'LOGS' => $checked($this->logs),
            'POOL' => $checked("$folder/pool.conf"),
        ]);
        return ['site.conf' => $site, 'nginx.conf' => $nginx, 'pool.conf' => $pool, 'php-fpm.conf' => $fpm];
    }

    // Waits until the launched servers answer the health check, which asks
    // the database too. Answers a problem for the user, or null.
    public function waitUntilItAnswers(string $host, int $port, \Closure $checkpoint): ?string
    {
        $deadline = microtime(true) + 20.0;
        while (microtime(true) < $deadline) {
            $checkpoint();
            if (!$this->runs()) {
                $this->stop();
                if (!self::portIsFree($host, $port)) {
                    $this->portWasTaken = true;
                    return "Port $port is already in use by another program. Choose another port in Corvala's settings, or quit the program that uses it.";
                }
                return 'The web server could not start. The details are in ' . $this->logs . '/web-errors.log.';
            }
            if (self::answers($port)) {
                return null;
            }
            // The database's output is copied meanwhile.
            $this->pipes->wait(Processes::STEP);
        }
        return 'The web server did not answer. The details are in ' . $this->logs . '/web-errors.log.';
    }

    // Whether both servers run.
    public function runs(): bool
    {
        if (count($this->processes) !== 2) {
            return false;
        }
        foreach ($this->processes as $process) {
            if (!proc_get_status($process)['running']) {
                return false;
            }
        }
        return true;
    }

    // Rotates a server's log that is near its bound and has the servers open
    // their logs anew. Looked at every quarter second, so the slack is room
    // for what the servers write meanwhile.
    public function rotateLogs(): void
    {
        if (rotateLogs($this->logs, self::LOGS) && $this->runs()) {
            // SIGUSR1 has both nginx and PHP-FPM reopen their logs.
            foreach ($this->pids as $pid) {
                Processes::signal($pid, SIGUSR1);
            }
        }
    }

    // nginx's SIGTERM and PHP-FPM's are a fast shutdown; each ends its
    // workers. Whatever is left of either afterwards is killed.
    public function stop(): void
    {
        foreach ($this->pids as $name => $pid) {
            if (proc_get_status($this->processes[$name])['running']) {
                Processes::signal($pid, SIGTERM);
            }
        }
        $deadline = microtime(true) + 5.0;
        while (microtime(true) < $deadline && $this->anyRuns()) {
            $this->pipes->wait(Processes::STEP);
        }
        foreach (self::serverProcesses($this->folder()) as $pid) {
            Processes::signal($pid, SIGKILL);
        }
        foreach ($this->processes as $process) {
            proc_close($process);
        }
        $this->processes = [];
        $this->pids = [];
    }

    private function anyRuns(): bool
    {
        foreach ($this->processes as $process) {
            if (proc_get_status($process)['running']) {
                return true;
            }
        }
        return self::serverProcesses($this->folder()) !== [];
    }

    // Ends the web servers of an earlier run that was killed without them
    // (their launcher alone, by the out-of-memory killer say), which would
    // keep the port and serve this run's data. Each is found through its
    // pid file and checked before any signal: the process must be this
    // user's nginx or PHP-FPM working in this data folder's server/.
    // Workers whose master is gone are found by that working folder.
    public function endEarlierRun(): void
    {
        $folder = $this->folder();
        if (!is_dir($folder)) {
            return;
        }
        foreach (['nginx.pid', 'php-fpm.pid'] as $file) {
            $text = @file_get_contents("$folder/$file");
            $pid = $text === false ? 0 : (int)trim($text);
            if ($pid <= 0) {
                continue;
            }
            // Held through a process descriptor, so that the check and the
            // signal are about one process even if the number is reused.
            $process = ProcessHandle::open($pid);
            if ($process !== null && in_array($pid, self::serverProcesses($folder), true)) {
                fwrite(STDERR, "A web server of an earlier run still runs (process $pid); stopping it.\n");
                $process->signal(SIGTERM);
                if (!$process->waitForEnd(5.0, $this->pipes)) {
                    $process->signal(SIGKILL);
                    $process->waitForEnd(5.0, $this->pipes);
                }
            }
            $process?->close();
            @unlink("$folder/$file");
        }
        $leftovers = self::serverProcesses($folder);
        foreach ($leftovers as $pid) {
            fwrite(STDERR, "Killing the leftover web server process $pid.\n");
            Processes::signal($pid, SIGKILL);
        }
        Processes::waitForEnd($leftovers, 5.0, $this->pipes);
    }

    // Live nginx and PHP-FPM processes of this user working in the folder.
    /** @return int[] */
    public static function serverProcesses(string $folder): array
    {
        $folder = realpath($folder);
        if ($folder === false) {
            return [];
        }
        $programs = array_map(fn ($program) => realpath($program), self::programs());
        $found = [];
        foreach (glob('/proc/[0-9]*') ?: [] as $entry) {
            $pid = (int)basename($entry);
            // Processes of other users cannot be read, and any may end meanwhile.
            $executable = @readlink("$entry/exe");
            if ($executable !== false && in_array($executable, $programs, true) && @readlink("$entry/cwd") === $folder && Processes::alive($pid)) {
                $found[] = $pid;
            }
        }
        return $found;
    }

    private static function answers(int $port): bool
    {
        // Refused until the server listens, which is what this asks.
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
}
