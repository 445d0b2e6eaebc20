<?php
declare(strict_types=1);

namespace Corvala\Demo;

require_once __DIR__ . '/logs.php';
require_once __DIR__ . '/processes.php';

// PHP's built-in web server with its workers, serving app/web.
final class WebServer
{
    public const WORKERS = 4;

    /** @var resource|null */
    private $process = null;
    private ?int $pid = null;
    /** @var int[] */
    private array $workers = [];
    /** @var resource|null */
    private $output = null;
    // Set when the server ended at its start because its port was taken.
    public bool $portWasTaken = false;

    public function __construct(private readonly BoundedLog $log, private readonly LogPipes $pipes)
    {
    }

    public static function folder(): string
    {
        return dirname(__DIR__) . '/web';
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

    // Starts the server and waits until it answers its health check.
    // Answers a problem for the user, or null. $checkpoint is called while
    // waiting and may throw to abandon the start; stop() then ends it.
    /** @param array<string, string> $environment the server's whole environment */
    public function start(string $host, int $port, array $environment, array $ini, \Closure $checkpoint): ?string
    {
        return $this->launch($host, $port, $environment, $ini) ?? $this->waitUntilItAnswers($host, $port, $checkpoint);
    }

    // Starts the server's process without waiting for it, so that PHP's own
    // start can go on beside other work. Answers a problem, or null.
    /** @param array<string, string> $environment the server's whole environment */
    public function launch(string $host, int $port, array $environment, array $ini): ?string
    {
        $this->portWasTaken = false;
        $command = [PHP_BINARY];
        foreach ($ini as $setting) {
            $command[] = '-d';
            $command[] = $setting;
        }
        $web = self::folder();
        array_push($command, '-S', "$host:$port", '-t', $web . '/public', $web . '/router.php');
        $environment['PHP_CLI_SERVER_WORKERS'] = (string)self::WORKERS;
        // Each request is logged; the pipe lets the launcher keep the log bounded.
        $process = proc_open($command, [0 => ['file', '/dev/null', 'r'], 1 => ['pipe', 'w'], 2 => ['redirect', 1]], $pipes, $web, $environment);
        if ($process === false) {
            return 'The web server could not be started.';
        }
        $this->process = $process;
        $this->pid = proc_get_status($process)['pid'];
        $this->output = $pipes[1];
        $this->pipes->add($this->output, $this->log);
        return null;
    }

    // Waits until the launched server answers its health check, which asks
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
                return 'The web server could not start. The details are in ' . $this->log->path . '.';
            }
            if (self::answers($port)) {
                // Remembered now: a worker whose parent died is nobody's child.
                $this->workers = Processes::childrenOf($this->pid);
                return null;
            }
            // Measured: asking every 5 ms rather than 50 brought the ready
            // line no sooner, since the server's first lines on its pipe
            // end this wait early anyway.
            $this->pipes->wait(0.05);
        }
        return 'The web server did not answer. The details are in ' . $this->log->path . '.';
    }

    public function runs(): bool
    {
        return $this->process !== null && proc_get_status($this->process)['running'];
    }

    // PHP's web server does not pass a SIGTERM on to its workers, so they
    // are signalled one by one.
    public function stop(): void
    {
        if ($this->pid === null) {
            return;
        }
        $processes = $this->processes();
        foreach ($processes as $pid) {
            Processes::signal($pid, SIGTERM);
        }
        $deadline = microtime(true) + 5.0;
        while (microtime(true) < $deadline && Processes::anyAlive($processes)) {
            // Reaps the server once it ended, so that it no longer counts as alive.
            $this->runs();
            $this->pipes->wait(Processes::STEP);
        }
        // Asked again: a worker that the server forked while it was being
        // stopped is in no list made before.
        foreach ($this->processes() as $pid) {
            Processes::signal($pid, SIGKILL);
        }
        if ($this->output !== null) {
            $this->pipes->finish($this->output);
        }
        if ($this->process !== null) {
            proc_close($this->process);
        }
        $this->process = null;
        $this->pid = null;
        $this->workers = [];
        $this->output = null;
    }

    // The server and its workers: those remembered, its children now, and
    // any web server of this package left in the launcher's process group,
    // where a worker stays when its parent ends before it.
    private function processes(): array
    {
        $candidates = array_merge([$this->pid], $this->workers, Processes::children($this->pid, posix_getpgrp()));
        // A remembered pid may have ended long ago and now name another program.
        return array_values(array_filter(array_unique($candidates), [self::class, 'isWebServer']));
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

    private static function isWebServer(int $pid): bool
    {
        // The process may have ended, or be another user's.
        $arguments = explode("\0", (string)@file_get_contents("/proc/$pid/cmdline"));
        return Processes::alive($pid) && in_array('-S', $arguments, true) && in_array(self::folder() . '/router.php', $arguments, true);
    }
}
