<?php
declare(strict_types=1);

// What every page needs: the database, the session, the form token, escaping
// and the page frame. The launcher passes its settings in the environment.

namespace Corvala\Demo\Web;

require_once __DIR__ . '/../../lib/connection.php';
require_once __DIR__ . '/sessions.php';

const SESSION_NAME = 'corvala_session';
const KEEP_SIGNED_IN_SECONDS = 30 * 24 * 3600;
// A session without "keep me signed in" ends with the browser, and on the
// server after this much idle time.
const IDLE_SECONDS = 12 * 3600;
const UPLOAD_LIMIT = 10 * 1024 * 1024;

final class HttpError extends \Exception
{
}

function environment(string $name, string $default = ''): string
{
    $value = getenv($name);
    return $value === false ? $default : $value;
}

function dataFolder(): string
{
    return environment('CORVALA_DATA', sys_get_temp_dir());
}

function db(): \PDO
{
    static $connection = null;
    if ($connection === null) {
        $password = getenv('CORVALA_DB_PASSWORD');
        $connection = \Corvala\Demo\connect(environment('CORVALA_DB_SOCKET'), environment('CORVALA_DB_NAME', 'corvala'),
            environment('CORVALA_DB_USER'), [\PDO::ATTR_DEFAULT_FETCH_MODE => \PDO::FETCH_ASSOC], environment('CORVALA_DB_PORT'),
            $password === false ? null : $password);
    }
    return $connection;
}

function query(string $sql, array $parameters = []): \PDOStatement
{
    $statement = db()->prepare($sql);
    $statement->execute($parameters);
    return $statement;
}

// Whether the request came over https, as nginx says; a server behind TLS
// gives its cookies the Secure flag.
function requestIsSecure(): bool
{
    return ($_SERVER['HTTPS'] ?? '') === 'on';
}

// Each run of the launcher makes a key and opens the first-run page with it
// in Corvala's window; the application is given only its SHA-256 digest.
// Until an account exists, whoever makes it owns the workspace, so only a
// request that carries this run's key may: not another user of this
// computer, not another computer while it is shared, not a key of an
// earlier run.
const SETUP_COOKIE = 'corvala_setup';

function setupKeyMatches(mixed $key): bool
{
    $digest = environment('CORVALA_SETUP_KEY_SHA256');
    return $digest !== '' && is_string($key) && $key !== '' && hash_equals($digest, hash('sha256', $key));
}

function carriesSetupKey(): bool
{
    return setupKeyMatches($_COOKIE[SETUP_COOKIE] ?? null);
}

// The key arrives once in the address; it becomes a cookie that no other
// site's request carries, and the page is asked for again without it, so
// that the key stays out of the history and of an address handed to a
// browser. Answers whether the request was answered so.
function takeSetupKeyFromAddress(string $path): bool
{
    if (!isset($_GET['key'])) {
        return false;
    }
    $key = $_GET['key'];
    if (setupKeyMatches($key)) {
        setcookie(SETUP_COOKIE, $key, ['expires' => 0, 'path' => '/', 'httponly' => true, 'samesite' => 'Strict',
            'secure' => requestIsSecure()]);
    }
    $rest = $_GET;
    unset($rest['key']);
    header('Cache-Control: no-store');
    redirect($path . ($rest === [] ? '' : '?' . http_build_query($rest)));
    return true;
}

function h(?string $text): string
{
    return htmlspecialchars($text ?? '', ENT_QUOTES | ENT_SUBSTITUTE | ENT_HTML5, 'UTF-8');
}

function cookieOptions(int $expires): array
{
    return ['expires' => $expires, 'path' => '/', 'httponly' => true, 'samesite' => 'Lax', 'secure' => requestIsSecure()];
}

function startSession(): void
{
    session_name(SESSION_NAME);
    session_set_cookie_params(['lifetime' => 0, 'path' => '/', 'httponly' => true, 'samesite' => 'Lax', 'secure' => requestIsSecure()]);
    // In the database, so that any node behind a load balancer continues a session.
    session_set_save_handler(new DatabaseSessions(), true);
    session_start();
    $now = time();
    if (isset($_SESSION['account'])) {
        $limit = !empty($_SESSION['keep']) ? KEEP_SIGNED_IN_SECONDS : IDLE_SECONDS;
        if ($now - (int)($_SESSION['seen'] ?? 0) > $limit) {
            $_SESSION = [];
            session_regenerate_id(true);
        }
    }
    $_SESSION['seen'] = $now;
    if (!isset($_SESSION['csrf'])) {
        $_SESSION['csrf'] = bin2hex(random_bytes(32));
    }
}

// Sign-in replaces the session id, so an id that someone else planted before
// is worth nothing afterwards. A kept session's cookie outlives the browser.
function signIn(int $account, bool $keep): void
{
    session_regenerate_id(true);
    $_SESSION = ['account' => $account, 'keep' => $keep, 'seen' => time(), 'csrf' => bin2hex(random_bytes(32))];
    header_remove('Set-Cookie');
    setcookie(SESSION_NAME, session_id(), cookieOptions($keep ? time() + KEEP_SIGNED_IN_SECONDS : 0));
}

function signOut(): void
{
    $_SESSION = [];
    session_regenerate_id(true);
    header_remove('Set-Cookie');
    setcookie(SESSION_NAME, '', cookieOptions(time() - 3600));
    session_destroy();
}

function csrfField(): string
{
    return '<input type="hidden" name="csrf" value="' . h($_SESSION['csrf'] ?? '') . '">';
}

function checkCsrf(): void
{
    $sent = $_POST['csrf'] ?? '';
    if (!is_string($sent) || !hash_equals((string)($_SESSION['csrf'] ?? ''), $sent)) {
        throw new HttpError('This form has expired. Go back, reload the page and send it again.', 400);
    }
}

function field(string $name): string
{
    $value = $_POST[$name] ?? '';
    return is_string($value) ? $value : '';
}

function accountExists(): bool
{
    return query('SELECT count(*) FROM account')->fetchColumn() > 0;
}

function currentAccount(): ?array
{
    if (!isset($_SESSION['account'])) {
        return null;
    }
    $account = query('SELECT id, name FROM account WHERE id = ?', [(int)$_SESSION['account']])->fetch();
    return $account === false ? null : $account;
}

function redirect(string $to): void
{
    header('Location: ' . $to, true, 303);
}

function flash(string $text): void
{
    $_SESSION['flash'] = $text;
}

function takeFlash(): ?string
{
    $text = $_SESSION['flash'] ?? null;
    unset($_SESSION['flash']);
    return is_string($text) ? $text : null;
}

function formatTime(string $timestamp): string
{
    try {
        $time = new \DateTimeImmutable($timestamp);
        return $time->setTimezone(new \DateTimeZone(environment('CORVALA_TIMEZONE', 'UTC')))->format('j M Y, H:i');
    } catch (\Exception) {
        return $timestamp;
    }
}

// On a server with several nodes, which one answered; a node is named only
// where the administrator gave it a name.
function nodeHeader(): void
{
    if (environment('CORVALA_NODE') !== '') {
        header('X-Corvala-Node: ' . preg_replace('/[^A-Za-z0-9._-]/', '', environment('CORVALA_NODE')));
    }
}

function securityHeaders(): void
{
    header("Content-Security-Policy: default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
    header('X-Content-Type-Options: nosniff');
    header('Referrer-Policy: same-origin');
    header('Cache-Control: no-store');
}

// The markup of a template in app/web/templates, given its values.
function render(string $template, array $values = []): string
{
    extract($values, EXTR_SKIP);
    ob_start();
    try {
        require __DIR__ . '/../templates/' . $template . '.php';
        return (string)ob_get_contents();
    } finally {
        ob_end_clean();
    }
}

// Sends a page: $content in the frame. $account is null on the pages before
// sign-in, which then show no navigation.
function page(string $title, string $content, ?array $account = null, string $active = '', string $class = ''): void
{
    securityHeaders();
    header('Content-Type: text/html; charset=utf-8');
    echo render('layout', ['title' => $title, 'content' => $content, 'account' => $account, 'active' => $active,
        'class' => $class, 'notice' => takeFlash()]);
}

function errorPage(int $status, string $text): void
{
    http_response_code($status);
    $heading = match ($status) {
        404 => 'Page not found',
        400 => 'Please try again',
        403 => 'Only in Corvala',
        default => 'Something went wrong',
    };
    page($heading, render('message', ['heading' => $heading, 'text' => $text]));
}
