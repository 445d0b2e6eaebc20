<?php namespace Corvala\Demo\Web;
// The page frame. $account is null on the pages before sign-in, which then
// show no navigation. Values: $title, $content (markup), $account, $active,
// $class, $notice.
$sections = ['records' => ['/', 'Records'], 'files' => ['/files', 'Files'], 'desktop' => ['/desktop', 'Desktop'], 'ai' => ['/ai', 'AI']];
?>
<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<meta name="color-scheme" content="light dark">
<title><?= h($title) ?> · Corvala Demo</title>
<link rel="icon" href="/assets/icon.svg" type="image/svg+xml">
<link rel="stylesheet" href="/assets/style.css">
<script src="/assets/app.js" defer></script>
</head>
<body<?= $class === '' ? '' : ' class="' . h($class) . '"' ?>>
<header class="top">
<a class="brand" href="/"><img src="/assets/icon.svg" alt="" width="28" height="28"><span>Corvala Demo</span></a>
<?php if ($account !== null): ?>
<nav class="nav" aria-label="Sections">
<?php foreach ($sections as $key => [$href, $label]): ?>
<a href="<?= h($href) ?>"<?= $key === $active ? ' aria-current="page"' : '' ?>><?= h($label) ?></a>
<?php endforeach ?>
</nav>
<div class="who"><span class="who-name"><?= h($account['name']) ?></span>
<form method="post" action="/logout"><?= csrfField() ?><button type="submit" class="button quiet small">Sign out</button></form>
</div>
<?php endif ?>
</header>
<main class="main">
<?php if ($notice !== null): ?>
<p class="notice" role="status"><?= h($notice) ?></p>
<?php endif ?>
<?= $content ?>
</main>
</body>
</html>
