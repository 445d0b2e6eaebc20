<?php
declare(strict_types=1);

// The application's one entry: nginx serves the files under public/assets
// itself and hands every other address here, through PHP-FPM. nginx has
// refused a foreign Host and an oversized body already.

require __DIR__ . '/src/app.php';
require __DIR__ . '/src/pages.php';

$path = parse_url($_SERVER['REQUEST_URI'] ?? '/', PHP_URL_PATH);
if (!is_string($path) || $path === '') {
    $path = '/';
}
Corvala\Demo\Web\nodeHeader();
Corvala\Demo\Web\dispatch($_SERVER['REQUEST_METHOD'] ?? 'GET', $path);
