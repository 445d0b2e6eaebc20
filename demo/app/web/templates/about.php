<?php namespace Corvala\Demo\Web;
// The page that the desktop page opens in a new window.
?>
<section class="card narrow"><h1>About this demo</h1>
<p>This small application stands in for the web application that a real Corvala package carries.
It keeps its records in a PostgreSQL database inside Corvala's data folder and is served by PHP's built-in web server.</p>
<p>This page opened in a window of its own because its link asked for a new window.</p>
<p><button type="button" class="button quiet" data-close>Close this window</button></p>
</section>
