// A page script that fails when its button is pressed.
document.addEventListener('DOMContentLoaded', function () {
  document.getElementById('fail').addEventListener('click', function () {
    setTimeout(function () { notDefinedAnywhere(1 < 2 && 'a&b'); }, 0);
  });
});
