<?php namespace Corvala\Demo\Web;
// A short page with a heading and one paragraph: errors and refusals.
?>
<section class="card narrow">
<h1><?= h($heading) ?></h1>
<p><?= h($text) ?></p>
<p><a class="button" href="/">Back to the start</a></p>
</section>
