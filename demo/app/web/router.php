<?php
declare(strict_types=1);

// Entry of PHP's built-in web server: the files under public/assets are served
// as they are, every other address goes to the application.

require __DIR__ . '/src/app.php';

// Before anything, the assets included: a request for another site's name is
// none of this server's business.
if (!Corvala\Demo\Web\requestHostIsOurs()) {
    http_response_code(421);
    header('Content-Type: text/plain; charset=utf-8');
    echo "This server answers only for the computer it runs on.\n";
    return true;
}

$path = parse_url($_SERVER['REQUEST_URI'] ?? '/', PHP_URL_PATH);
if (!is_string($path) || $path === '') {
    $path = '/';
}
if (preg_match('#^/assets/[A-Za-z0-9_-]+\.(css|js|svg|png)$#', $path) === 1 && is_file(__DIR__ . '/public' . $path)) {
    return false;
}

require __DIR__ . '/src/pages.php';

Corvala\Demo\Web\dispatch($_SERVER['REQUEST_METHOD'] ?? 'GET', $path);
