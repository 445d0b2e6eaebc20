<?php namespace Corvala\Demo\Web;
// The form that changes one record. Values: $record.
?>
<div class="heading"><h1>Edit record</h1></div>
<section class="card">
<form method="post" action="/records/<?= (int)$record['id'] ?>" class="stack"><?= csrfField() ?>
<label>Title<input name="title" required maxlength="200" value="<?= h($record['title']) ?>" autofocus></label>
<label>Details<textarea name="details" rows="6" maxlength="5000"><?= h($record['details']) ?></textarea></label>
<div class="row"><button type="submit" class="button primary">Save</button><a class="button quiet" href="/">Cancel</a></div>
</form>
</section>
