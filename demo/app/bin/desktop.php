<?php
declare(strict_types=1);

// Runs the demonstration web application for Corvala: a private PostgreSQL
// cluster, nginx and PHP-FPM on the data folder. Progress goes to
// standard output as one JSON object per line; everything else goes to the
// logs folder. Corvala signals only this process, so it stops what it
// started; everything it starts stays in its process group, so that
// Corvala's last resort, SIGKILL to the group, ends all of it.

namespace Corvala\Demo;

require_once __DIR__ . '/../lib/settings.php';
require_once __DIR__ . '/../lib/backups.php';
require_once __DIR__ . '/../lib/cluster.php';
require_once __DIR__ . '/../lib/schema.php';
require_once __DIR__ . '/../lib/web-server.php';
require_once __DIR__ . '/../lib/network-name.php';
require_once __DIR__ . '/../lib/time-zone.php';

// Standard output carries launcher messages only.
ini_set('display_errors', 'stderr');

const DATABASE = 'corvala';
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
    private string $logs;
    private string $setupKey;
    private LogPipes $pipes;
    private ?Cluster $cluster = null;
    private ?WebServer $web = null;
    private ?BoundedLog $databaseLog = null;

    public function __construct(array $arguments)
    {
        $options = self::options($arguments);
        $this->data = rtrim($options['data'] ?? '', '/');
        $this->postgresBin = rtrim($options['postgres'] ?? '', '/');
        // Corvala has checked the name against the system's zone database,
        // which PostgreSQL reads; PHP reads a database of its own.
        $this->timezone = knownTimeZone($options['timezone'] ?? 'UTC');
        date_default_timezone_set($this->timezone);
        $this->logs = $this->data . '/logs';
        // 256 bits from the system's random source, new at every run, so a
        // key of an earlier run is worth nothing.
        $this->setupKey = bin2hex(random_bytes(32));
        $this->pipes = new LogPipes();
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
        // A read-only data folder would otherwise show only as a database
        // that does not start, with nothing new in its log.
        foreach ([$this->data, $this->data . '/postgres'] as $folder) {
            if (is_dir($folder) && !is_writable($folder)) {
                return $this->fail("Corvala cannot write to its data folder ($folder). Make it writable for this user, or check the disk it is on.");
            }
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

        // What the servers write themselves, and what they are given, is
        // this user's alone.
        umask(0077);
        $web = $this->web = new WebServer($this->data, $this->logs, $this->pipes);
        // An earlier run's web servers would keep the port and serve this
        // run's data; they end before the port is looked at.
        $web->endEarlierRun();

        $settings = Settings::load($this->data . '/settings.env');
        $port = $settings->portNumber();
        if ($port === null) {
            return $this->fail('The port "' . $settings->port . '" in the settings is not a number from 1024 to 65535. Choose another port in Corvala\'s settings.');
        }
        $host = $settings->share ? '0.0.0.0' : '127.0.0.1';
        if (!WebServer::portIsFree($host, $port)) {
            // Without sharing the port matters to no other computer, so any
            // free one does; with sharing the others expect this one.
            $free = $settings->share ? null : WebServer::freeLoopbackPort();
            if ($free === null) {
                return $this->fail(self::portTaken($port));
            }
            fwrite(STDERR, "Port $port is in use by another program; the server uses port $free, which only this computer reaches.\n");
            $port = $free;
        }

        $this->say(['status' => 'Preparing the database']);
        foreach (['', '/logs', '/backups', '/run', '/uploads', '/server', '/tmp'] as $folder) {
            if (!is_dir($this->data . $folder) && !mkdir($this->data . $folder, 0700, true)) {
                return $this->fail('Corvala could not make the folder ' . $this->data . $folder . '.');
            }
        }
        if (!$this->prepareServerLogs()) {
            return $this->fail('Corvala could not write the logs in ' . $this->logs . '.');
        }
        $databaseLog = $this->databaseLog = new BoundedLog($this->logs . '/postgres.log');
        $this->cluster = new Cluster($this->data . '/postgres', $this->postgresBin, $this->timezone, $this->data . '/run', $databaseLog, $this->pipes);
        if (!$this->cluster->exists() && !$this->cluster->create(fn () => $this->checkpoint())) {
            return $this->fail('Corvala could not create its database. The details are in ' . $databaseLog->path . '.');
        }
        $version = $this->cluster->version();
        if ($version !== Cluster::VERSION) {
            return $this->fail("The database in {$this->cluster->folder} was made by PostgreSQL $version; this Corvala carries PostgreSQL " . Cluster::VERSION . '.');
        }
        $this->checkpoint();

        $this->say(['status' => 'Starting the database']);
        // The web server's process starts as soon as the database's socket
        // folder is settled, so that PHP's own start goes on while the
        // database starts and its schema is updated; it is asked to answer
        // only after that, since its health check asks the database.
        $launchProblem = null;
        $launchWeb = function () use ($web, $host, $port, $settings, &$launchProblem): void {
            $launchProblem = $web->launch($host, $port, $this->cluster->socketFolder(), $this->applicationEnvironment($settings), $this->webOptions($settings));
        };
        if (!$this->cluster->start(fn () => $this->checkpoint(), launched: $launchWeb)) {
            $web->stop();
            return $this->fail('The database could not start. The details are in ' . $databaseLog->path . '.');
        }
        $this->checkpoint();

        $this->say(['status' => 'Updating the database']);
        try {
            $hasAccount = updateSchema($this->cluster, DATABASE);
        } catch (\PDOException $error) {
            fwrite(STDERR, 'Schema update failed: ' . $error->getMessage() . "\n");
            $web->stop();
            $this->cluster->stop();
            return $this->fail('The database could not be updated. The details are in ' . $this->logs . '/desktop-errors.log.');
        }
        $this->checkpoint();

        $this->say(['status' => 'Starting the web server']);
        $problem = $launchProblem ?? $web->waitUntilItAnswers($host, $port, fn () => $this->checkpoint());
        for ($attempt = 1; $problem !== null; $attempt++) {
            $web->stop();
            // Another program took the port since it was found free.
            $free = $web->portWasTaken && !$settings->share && $attempt < 3 ? WebServer::freeLoopbackPort() : null;
            if ($free === null) {
                $this->cluster->stop();
                return $this->fail($problem);
            }
            $port = $free;
            $problem = $web->start($host, $port, $this->cluster->socketFolder(), $this->applicationEnvironment($settings), $this->webOptions($settings),
                fn () => $this->checkpoint());
        }

        $base = "http://127.0.0.1:$port/";
        // The first-run page answers only the window that carries this run's key.
        $ready = ['ready' => true, 'url' => $base, 'open' => $base . ($hasAccount ? 'login' : 'setup?key=' . $this->setupKey)];
        if ($settings->share) {
            $ready['network'] = 'http://' . self::networkName() . ".local:$port/";
        }
        $this->say($ready);

        while (true) {
            $this->checkpoint();
            if (!$this->web->runs()) {
                $this->shutDown();
                return $this->fail('The web server stopped unexpectedly. The details are in ' . $this->logs . '/web-errors.log.');
            }
            if (!$this->cluster->runs()) {
                $this->shutDown();
                return $this->fail('The database stopped unexpectedly. The details are in ' . $databaseLog->path . '.');
            }
            $this->web->rotateLogs();
            // Copies the database's output meanwhile; a signal ends the wait.
            $this->pipes->wait(0.25);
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
        // Corvala may have gone away; the parent check then stops the launcher.
        @fwrite(STDOUT, json_encode($message, JSON_UNESCAPED_SLASHES | JSON_UNESCAPED_UNICODE) . "\n");
        @fflush(STDOUT);
    }

    private function fail(string $text): int
    {
        $this->say(['error' => $text]);
        return 1;
    }

    private static function portTaken(int $port): string
    {
        return "Port $port is already in use by another program. Choose another port in Corvala's settings, or quit the program that uses it.";
    }

    private static function networkName(): string
    {
        return networkName((string)gethostname());
    }

    // The web server's environment: what the application is told, and not
    // the key for the AI service, which stays with the launcher.
    private function applicationEnvironment(Settings $settings): array
    {
        $environment = Processes::environment();
        unset($environment['ANTHROPIC_API_KEY']);
        return [
            'CORVALA_DATA' => $this->data,
            'CORVALA_DB_SOCKET' => $this->cluster->socketFolder(),
            'CORVALA_DB_NAME' => DATABASE,
            'CORVALA_DB_USER' => Processes::user(),
            'CORVALA_TIMEZONE' => $this->timezone,
            'CORVALA_SHARED' => $settings->share ? '1' : '0',
            'CORVALA_NETWORK_NAME' => self::networkName(),
            'CORVALA_AI_CONFIGURED' => $settings->apiKey !== '' ? '1' : '0',
            'CORVALA_AI_BASE_URL' => $settings->baseUrl,
            'CORVALA_AI_MODEL' => $settings->model,
            // Only a digest: the key itself goes to Corvala's window alone.
            'CORVALA_SETUP_KEY_SHA256' => hash('sha256', $this->setupKey),
        ] + $environment;
    }

    private function webOptions(Settings $settings): array
    {
        return ['shared' => $settings->share, 'networkName' => self::networkName(), 'timezone' => $this->timezone];
    }

    // The servers append to their logs; they are made here, private, and
    // rotated when they have reached their bound.
    private function prepareServerLogs(): bool
    {
        rotateLogs($this->logs, WebServer::LOGS);
        foreach (WebServer::LOGS as $name) {
            $path = $this->logs . '/' . $name;
            if (!touch($path) || !chmod($path, 0600)) {
                return false;
            }
        }
        return true;
    }

    // The web server goes first so that nothing writes while the backup is
    // taken; the backup needs the database, which therefore stops last.
    private function shutDown(): void
    {
        $this->web?->stop();
        if ($this->cluster?->serves()) {
            $backups = new Backups($this->data . '/backups', $this->postgresBin, $this->timezone, BACKUPS_KEPT, $this->databaseLog, $this->pipes);
            $failure = $backups->take($this->cluster, DATABASE);
            if ($failure !== null) {
                fwrite(STDERR, "The backup could not be written: $failure\n");
                // Corvala tells the user, since this log may be lost with the disk.
                $this->say(['backupFailed' => $failure]);
            }
        }
        $this->cluster?->stop();
    }
}

exit((new Launcher($argv))->run());
