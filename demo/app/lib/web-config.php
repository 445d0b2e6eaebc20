<?php
declare(strict_types=1);

namespace Corvala\Demo;

// The web servers' configuration, made from the templates in app/conf: the
// launcher renders them into the data folder at every start, and
// deploy/configure renders the same templates for a server.
final class WebConfig
{
    public static function folder(): string
    {
        return dirname(__DIR__) . '/conf';
    }

    // A path written into a configuration, where the templates quote it. A
    // path with a character
    // that either server would read as something else ("$" starts an nginx
    // variable, "\\" and '"' end or escape a quoted value, and a control
    // character ends the line) is refused rather than passed on changed.
    public static function path(string $path): string
    {
        if ($path === '' || preg_match('/[\x00-\x1f\x7f"\\\\$]/', $path) === 1 || preg_match('//u', $path) !== 1) {
            throw new \InvalidArgumentException($path);
        }
        return $path;
    }

    // Whether a path can go into a configuration.
    public static function pathIsWritable(string $path): bool
    {
        try {
            self::path($path);
            return true;
        } catch (\InvalidArgumentException) {
            return false;
        }
    }

    // A template with each {{NAME}} replaced by its value. Every name in the
    // template must have a value, so that nothing is left half made.
    /** @param array<string, string> $values */
    public static function render(string $template, array $values): string
    {
        $text = file_get_contents(self::folder() . '/' . $template);
        if ($text === false) {
            throw new \RuntimeException("The template $template is missing from " . self::folder() . '.');
        }
        $replacements = [];
        foreach ($values as $name => $value) {
            $replacements['{{' . $name . '}}'] = $value;
        }
        $text = strtr($text, $replacements);
        if (preg_match('/\{\{([A-Z_]+)\}\}/', $text, $match) === 1) {
            throw new \RuntimeException("The template $template needs a value for {$match[1]}.");
        }
        return $text;
    }

    // Writes a rendered configuration, readable by this user only, replacing
    // the earlier one at once.
    public static function write(string $path, string $text): bool
    {
        $partial = dirname($path) . '/.' . basename($path) . '.partial';
        @unlink($partial);
        $handle = @fopen($partial, 'x');
        if ($handle === false) {
            return false;
        }
        $written = chmod($partial, 0600) && fwrite($handle, $text) === strlen($text);
        fclose($handle);
        if (!$written || !rename($partial, $path)) {
            @unlink($partial);
            return false;
        }
        return true;
    }

    // nginx's server_name list for a local server: the loopback names and
    // this computer's network name; with sharing on, an address typed as
    // digits too, which no other site can send.
    /** @return string */
    public static function localServerNames(string $networkName, bool $shared): string
    {
        $names = ['127.0.0.1', '[::1]', 'localhost'];
        if ($networkName !== '') {
            array_push($names, $networkName, $networkName . '.local');
        }
        if ($shared) {
            array_push($names, '"~^[0-9]{1,3}(\.[0-9]{1,3}){3}$"', '"~^\[[0-9a-fA-F:.]+\]$"');
        }
        return implode(' ', $names);
    }
}
