// メニューの画像を差し替える
function swap(img, name) {
  img.src = name;
}
