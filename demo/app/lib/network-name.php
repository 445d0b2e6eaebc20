<?php
declare(strict_types=1);

namespace Corvala\Demo;

// What this computer is called in the address that others on the network
// open: the host name's first label in lower case, every run of other
// characters than a-z, 0-9 and "-" made one "-", without a leading or
// trailing "-"; "localhost" when nothing is left. Corvala names the computer
// by the same rule in its settings before the launcher has said its address
// (ComputerName::networkLabel), and one table of cases checks both.
function networkName(string $hostName): string
{
    $name = strtolower(explode('.', $hostName)[0]);
    $name = preg_replace('/[^a-z0-9-]+/', '-', $name) ?? '';
    $name = trim($name, '-');
    return $name !== '' ? $name : 'localhost';
}
