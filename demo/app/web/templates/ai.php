<?php namespace Corvala\Demo\Web;
// Whether a key for the AI service is set, never the key. Values:
// $configured, $address, $model.
?>
<div class="heading"><h1>AI</h1></div>
<section class="card">
<?php if ($configured): ?>
<p class="state on">AI is configured.</p>
<p>A key for the AI service is set. The key itself is never shown.</p>
<dl class="facts">
<dt>Service address</dt><dd><?= $address === '' ? 'the service\'s standard address' : h($address) ?></dd>
<dt>Model</dt><dd><?= $model === '' ? 'the service\'s standard model' : h($model) ?></dd>
</dl>
<?php else: ?>
<p class="state off">AI is not configured.</p>
<p>Enter a key for the AI service in Corvala's settings to turn it on; the server restarts with it.</p>
<?php endif ?>
</section>
