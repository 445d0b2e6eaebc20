<?php
declare(strict_types=1);

namespace Corvala\Demo;

// The time zone the application, its database and its backups run in: the
// name given, when PHP's own zone database knows it, else UTC. The launcher is
// given the name by Corvala, which names the user's zone from the system's
// zone database (core/server/TimeZone.h), the one PostgreSQL reads; one table
// of cases checks that every name Corvala gives is kept here and every text it
// refuses is refused here too. What only PHP can tell is whether its own
// database, which may lag behind the system's, has the name: a name it lacks
// would stop the application's dates and the backups' names.
function knownTimeZone(string $name): string
{
    return in_array($name, \DateTimeZone::listIdentifiers(\DateTimeZone::ALL_WITH_BC), true) ? $name : 'UTC';
}
