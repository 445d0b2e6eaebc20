// Behaviour of the demonstration pages; kept out of the markup so that the
// pages can forbid inline scripts.
(function () {
  "use strict";

  document.addEventListener("click", function (event) {
    var target = event.target.closest("[data-print], [data-dialog], [data-close]");
    if (!target) {
      return;
    }
    if (target.hasAttribute("data-print")) {
      window.print();
    } else if (target.hasAttribute("data-close")) {
      window.close();
    } else {
      showDialog(target.getAttribute("data-dialog"));
    }
  });

  function showDialog(kind) {
    var answer = document.getElementById("dialog-answer");
    var text;
    if (kind === "alert") {
      window.alert("This is an alert from the web page.");
      text = "The alert was closed.";
    } else if (kind === "confirm") {
      text = window.confirm("Do you want to go on?") ? "Confirm answered OK." : "Confirm answered Cancel.";
    } else {
      var value = window.prompt("What is your name?", "Ada");
      text = value === null ? "Prompt was cancelled." : "Prompt answered: " + value;
    }
    if (answer) {
      answer.textContent = text;
    }
  }

  document.addEventListener("submit", function (event) {
    var question = event.target.getAttribute("data-confirm");
    if (question && !window.confirm(question)) {
      event.preventDefault();
    }
  });
})();
