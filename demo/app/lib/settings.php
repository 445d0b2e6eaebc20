<?php
declare(strict_types=1);

namespace Corvala\Demo;

// Reads settings.env as Corvala's settings form reads and writes it
// (core/settings/SettingsFile.h): a line ends at a line feed, and a carriage
// return right before it belongs to the ending; every other character, other
// line breaks included, is part of the line. "#" starts a comment, the first
// "=" splits key from value, and quotes around a value are dropped. A line
// that is not UTF-8 holds no setting. A later line wins.
function readSettingsFile(string $path): array
{
    $text = @file_get_contents($path);
    if ($text === false) {
        return [];
    }
    $values = [];
    $lines = explode("\n", $text);
    $last = count($lines) - 1;
    foreach ($lines as $index => $line) {
        // Only a line that a line feed ends can have a carriage return in its ending.
        if ($index < $last && str_ends_with($line, "\r")) {
            $line = substr($line, 0, -1);
        }
        if (preg_match('//u', $line) !== 1) {
            continue;
        }
        $line = trimSpaces($line);
        if ($line === '' || $line[0] === '#') {
            continue;
        }
        $equals = strpos($line, '=');
        if ($equals === false) {
            continue;
        }
        $key = trimSpaces(substr($line, 0, $equals));
        if ($key === '') {
            continue;
        }
        $value = trim(trimSpaces(substr($line, $equals + 1)), "\"'");
        $values[$key] = $value;
    }
    return $values;
}

// Spaces and tabs and the other Unicode space separators; not line breaks.
function trimSpaces(string $text): string
{
    return preg_replace('/^[\t\p{Zs}]+|[\t\p{Zs}]+$/u', '', $text) ?? $text;
}

final class Settings
{
    public const DEFAULT_PORT = 8080;

    public function __construct(
        public readonly bool $share,
        public readonly string $port,
        public readonly string $apiKey,
        public readonly string $baseUrl,
        public readonly string $model,
    ) {
    }

    public static function load(string $path): self
    {
        $values = readSettingsFile($path);
        $port = $values['PORT'] ?? '';
        return new self(
            strtolower($values['SHARE_ON_NETWORK'] ?? '') === 'true',
            $port === '' ? (string)self::DEFAULT_PORT : $port,
            $values['ANTHROPIC_API_KEY'] ?? '',
            $values['ANTHROPIC_BASE_URL'] ?? '',
            $values['ANTHROPIC_MODEL'] ?? '',
        );
    }

    // The port as a number, or null when the file holds something that is not
    // a port the web server may use.
    public function portNumber(): ?int
    {
        $text = trimSpaces($this->port);
        if (!preg_match('/^[+-]?[0-9]{1,18}$/', $text)) {
            return null;
        }
        $number = (int)$text;
        return $number >= 1024 && $number <= 65535 ? $number : null;
    }
}
