<?php namespace Corvala\Demo\Web;
// The first-run page. Values: $problem, $name.
?>
<section class="card narrow">
<h1>Welcome</h1>
<p class="lead">This is the first start. Create the account that signs in to this workspace; it is the only one.</p>
<?php if ($problem !== ''): ?>
<p class="problem" role="alert"><?= h($problem) ?></p>
<?php endif ?>
<form method="post" action="/setup" class="stack"><?= csrfField() ?>
<label>Name<input name="name" autocomplete="username" required maxlength="100" value="<?= h($name) ?>" autofocus></label>
<label>Password<input type="password" name="password" autocomplete="new-password" required minlength="8"></label>
<label>Repeat the password<input type="password" name="repeat" autocomplete="new-password" required minlength="8"></label>
<button type="submit" class="button primary">Create account</button>
</form>
</section>
