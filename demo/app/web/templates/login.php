<?php namespace Corvala\Demo\Web;
// The sign-in page. Values: $problem, $name.
?>
<section class="card narrow">
<h1>Sign in</h1>
<?php if ($problem !== ''): ?>
<p class="problem" role="alert"><?= h($problem) ?></p>
<?php endif ?>
<form method="post" action="/login" class="stack"><?= csrfField() ?>
<label>Name<input name="name" autocomplete="username" required value="<?= h($name) ?>" autofocus></label>
<label>Password<input type="password" name="password" autocomplete="current-password" required></label>
<label class="check"><input type="checkbox" name="keep" value="1"> Keep me signed in</label>
<button type="submit" class="button primary">Sign in</button>
</form>
</section>
