<?php
declare(strict_types=1);

// The schema, one step per version. A step is never changed once released;
// a change to the schema is a new step.
return [
    1 => [
        'CREATE TABLE account (
            id integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
            name text NOT NULL UNIQUE,
            password_hash text NOT NULL,
            created_at timestamptz NOT NULL DEFAULT now()
        )',
        'CREATE TABLE record (
            id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
            title text NOT NULL,
            details text NOT NULL DEFAULT \'\',
            created_at timestamptz NOT NULL DEFAULT now(),
            updated_at timestamptz NOT NULL DEFAULT now()
        )',
        'CREATE TABLE upload (
            id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
            original_name text NOT NULL,
            stored_name text NOT NULL UNIQUE,
            size bigint NOT NULL,
            media_type text NOT NULL,
            created_at timestamptz NOT NULL DEFAULT now()
        )',
    ],
    // Sign-in sessions, kept where every node of a server reaches them.
    2 => [
        'CREATE TABLE session (
            id text PRIMARY KEY,
            data text NOT NULL,
            updated_at timestamptz NOT NULL DEFAULT now()
        )',
        'CREATE INDEX session_updated_at ON session (updated_at)',
    ],
];
