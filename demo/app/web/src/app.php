<?php
declare(strict_types=1);

// What every page needs: the database, the session, the form token, escaping
// and the page frame. The launcher passes its settings in the environment.

namespace Corvala\Demo\Web;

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
        $connection = new \PDO(
            'pgsql:host=' . conninfoValue(environment('CORVALA_DB_SOCKET')) . ';dbname=' . environment('CORVALA_DB_NAME', 'corvala'),
            environment('CORVALA_DB_USER'),
            null,
            [\PDO::ATTR_ERRMODE => \PDO::ERRMODE_EXCEPTION, \PDO::ATTR_EMULATE_PREPARES => false,
             \PDO::ATTR_DEFAULT_FETCH_MODE => \PDO::FETCH_ASSOC]
        );
    }
    return $connection;
}

// A value in libpq's connection string, which PDO passes on as it is.
function conninfoValue(string $text): string
{
    return "'" . str_replace(["\\", "'"], ["\\\\", "\\'"], $text) . "'";
}

function query(string $sql, array $parameters = []): \PDOStatement
{
    $statement = db()->prepare($sql);
    $statement->execute($parameters);
    return $statement;
}

function h(?string $text): string
{
    return htmlspecialchars($text ?? '', ENT_QUOTES | ENT_SUBSTITUTE | ENT_HTML5, 'UTF-8');
}

function cookieOptions(int $expires): array
{
    return ['expires' => $expires, 'path' => '/', 'httponly' => true, 'samesite' => 'Lax', 'secure' => false];
}

function startSession(): void
{
    session_name(SESSION_NAME);
    session_set_cookie_params(['lifetime' => 0, 'path' => '/', 'httponly' => true, 'samesite' => 'Lax', 'secure' => false]);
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

function securityHeaders(): void
{
    header("Content-Security-Policy: default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
    header('X-Content-Type-Options: nosniff');
    header('Referrer-Policy: same-origin');
    header('Cache-Control: no-store');
}

// The page frame. $account is null on the pages before sign-in, which then
// show no navigation.
function page(string $title, string $body, ?array $account = null, string $active = '', string $class = ''): void
{
    securityHeaders();
    header('Content-Type: text/html; charset=utf-8');
    $navigation = '';
    if ($account !== null) {
        $links = ['records' => ['/', 'Records'], 'files' => ['/files', 'Files'], 'desktop' => ['/desktop', 'Desktop'], 'ai' => ['/ai', 'AI']];
        $navigation .= '<nav class="nav" aria-label="Sections">';
        foreach ($links as $key => [$href, $label]) {
            $current = $key === $active ? ' aria-current="page"' : '';
            $navigation .= '<a href="' . h($href) . '"' . $current . '>' . h($label) . '</a>';
        }
        $navigation .= '</nav><div class="who"><span class="who-name">' . h($account['name']) . '</span>'
            . '<form method="post" action="/logout">' . csrfField()
            . '<button type="submit" class="button quiet small">Sign out</button></form></div>';
    }
    $flash = takeFlash();
    $notice = $flash === null ? '' : '<p class="notice" role="status">' . h($flash) . '</p>';
    $pageClass = $class === '' ? '' : ' class="' . h($class) . '"';
    $title = h($title);
    echo <<<HTML
    <!DOCTYPE html>
    <html lang="en">
    <head>
    <meta charset="utf-8">
    <meta name="viewport" content="width=device-width, initial-scale=1">
    <meta name="color-scheme" content="light dark">
    <title>{$title} · Corvala Demo</title>
    <link rel="icon" href="/assets/icon.svg" type="image/svg+xml">
    <link rel="stylesheet" href="/assets/style.css">
    <script src="/assets/app.js" defer></script>
    </head>
    <body{$pageClass}>
    <header class="top">
    <a class="brand" href="/"><img src="/assets/icon.svg" alt="" width="28" height="28"><span>Corvala Demo</span></a>
    {$navigation}
    </header>
    <main class="main">
    {$notice}
    {$body}
    </main>
    </body>
    </html>
    HTML;
}

function errorPage(int $status, string $text): void
{
    http_response_code($status);
    $heading = $status === 404 ? 'Page not found' : ($status === 400 ? 'Please try again' : 'Something went wrong');
    page($heading, '<section class="card narrow"><h1>' . h($heading) . '</h1><p>' . h($text) . '</p><p><a class="button" href="/">Back to the start</a></p></section>');
}
