<?php namespace Corvala\Demo\Web;
// The records, newest first, with the form that adds one. Values: $records.
$count = count($records);
?>
<div class="heading"><h1>Records</h1><div class="tools">
<button type="button" class="button quiet" data-print>Print</button>
<a class="button quiet" href="/export.csv">Export CSV</a>
</div></div>
<section class="card">
<h2>Add a record</h2>
<form method="post" action="/records" class="stack"><?= csrfField() ?>
<label>Title<input name="title" required maxlength="200"></label>
<label>Details<textarea name="details" rows="3" maxlength="5000"></textarea></label>
<div><button type="submit" class="button primary">Add record</button></div>
</form>
</section>
<section class="list"><h2><?= $count === 1 ? '1 record' : $count . ' records' ?></h2>
<?php if ($count === 0): ?>
<p class="empty">No records yet. Add the first one above.</p>
<?php else: ?>
<ul class="records">
<?php foreach ($records as $record): ?>
<li class="record">
<div class="record-text"><h3><?= h($record['title']) ?></h3>
<?php if ($record['details'] !== ''): ?>
<p><?= nl2br(h($record['details'])) ?></p>
<?php endif ?>
<p class="meta">Changed <?= h(formatTime($record['updated_at'])) ?></p></div>
<div class="record-actions">
<a class="button quiet small" href="/records/<?= (int)$record['id'] ?>/edit">Edit</a>
<form method="post" action="/records/<?= (int)$record['id'] ?>/delete" data-confirm="Delete “<?= h($record['title']) ?>”?"><?= csrfField() ?>
<button type="submit" class="button danger small">Delete</button></form>
</div>
</li>
<?php endforeach ?>
</ul>
<?php endif ?>
</section>
