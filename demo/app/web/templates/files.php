<?php namespace Corvala\Demo\Web;
// The uploaded files, newest first, with the upload form. Values: $files.
?>
<div class="heading"><h1>Files</h1></div>
<section class="card"><h2>Upload a file</h2>
<p class="hint">Up to 10 MB. Files are kept in the data folder on this computer.</p>
<form method="post" action="/files" enctype="multipart/form-data" class="row"><?= csrfField() ?>
<input type="file" name="file" required>
<button type="submit" class="button primary">Upload</button>
</form>
</section>
<section class="list"><h2>Uploaded files</h2>
<?php if ($files === []): ?>
<p class="empty">No files yet.</p>
<?php else: ?>
<ul class="records">
<?php foreach ($files as $file): ?>
<li class="record">
<div class="record-text"><h3><?= h($file['original_name']) ?></h3>
<p class="meta"><?= h(formatSize((int)$file['size'])) ?> · added <?= h(formatTime($file['created_at'])) ?></p></div>
<div class="record-actions">
<a class="button quiet small" href="/files/<?= (int)$file['id'] ?>/download">Download</a>
<form method="post" action="/files/<?= (int)$file['id'] ?>/delete" data-confirm="Delete “<?= h($file['original_name']) ?>”?"><?= csrfField() ?>
<button type="submit" class="button danger small">Delete</button></form>
</div>
</li>
<?php endforeach ?>
</ul>
<?php endif ?>
</section>
