<?php
declare(strict_types=1);

namespace Corvala\Demo;

// Reads settings.env the way Corvala's settings form writes it: every newline
// character ends a line, "#" starts a comment, the first "=" splits key from
// value, and quotes around a value are dropped. A later line wins.
function readSettingsFile(string $path): array
{
    $text = @file_get_contents($path);
    if ($text === false || preg_match('//u', $text) !== 1) {
        return [];
    }
    $values = [];
    foreach (preg_split('/[\x{000A}-\x{000D}\x{0085}\x{2028}\x{2029}]/u', $text) as $line) {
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
