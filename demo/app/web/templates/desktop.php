<?php namespace Corvala\Demo\Web;
// What a desktop window does for a web page; app.js gives the buttons their behaviour.
?>
<div class="heading"><h1>Desktop</h1></div>
<p class="lead">What a desktop window does for a web page. Each button asks Corvala for something.</p>
<div class="grid">
<section class="card"><h2>Page dialogs</h2>
<div class="row">
<button type="button" class="button" data-dialog="alert">Alert</button>
<button type="button" class="button" data-dialog="confirm">Confirm</button>
<button type="button" class="button" data-dialog="prompt">Prompt</button>
</div>
<p class="answer" id="dialog-answer" aria-live="polite">No answer yet.</p>
</section>
<section class="card"><h2>Printing</h2><p>Prints this page with the desktop's print dialog.</p>
<button type="button" class="button" data-print>Print this page</button>
</section>
<section class="card"><h2>Windows and links</h2>
<ul class="links">
<li><a href="/about" target="_blank" id="new-window">About this demo, in a new window</a></li>
<li><a href="https://example.org/" rel="noopener noreferrer" id="foreign">example.org</a>, a foreign site, opens in your browser</li>
<li><a href="/export.csv">Export the records</a>, saved to your Downloads folder</li>
</ul>
</section>
</div>
