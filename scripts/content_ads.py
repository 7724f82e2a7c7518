"""Scene-file pieces for the adverts (docs/scene-format.md), for make_content.py.

    ads_object(id="AdsObject") -> list[dict]
        The persistent ads object: AdsManager (pause, game-over and level-clear requests show a
        video with the interstitial as fallback, rewarded requests a rewarded video),
        menu_ads (one video in the menu), InterstitialAdScene and the simulated ad networks'
        settings (adverts always ready, videos watched to the end). Both singletons are
        Persistent, so the first copy to start survives every scene change and later copies
        remove themselves.

    ad_view_scene() -> Scene
        The advert test scene "AdViewScene": its own copy of the ads object (so the scene works
        when opened alone), with its status label, and one button per operation of
        AdTestingScript, CheckinAdPackage, adsController, ShowAds and the ads manager's test
        operations, plus an AdsERInGame responder.

    BUILD_SCENES: the scene files this module adds to the build list, after the levels.

The identifiers below are those of the simulated networks; a release build puts the maker's
account identifiers here.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from scene_builder import Scene, call, comp, cref  # noqa: E402

GAME_ID = "zs-sim-game-1"
INTERSTITIAL_UNIT = "zs-sim-interstitial-unit"
BANNER_UNIT = "zs-sim-banner-unit"
INTERSTITIAL_PLACEMENT = "zs-sim-interstitial-placement"

BUILD_SCENES = ["scenes/AdViewScene.json"]


def _objects(build):
    s = Scene()
    build(s)
    return s.objects


def ads_object(id="AdsObject", status_label=None):
    def build(s):
        manager = dict(Persistent=True, pauseAd="UnityVideo", gameOverAd="UnityVideo",
                       levelClearAd="UnityVideo", rewardVideo="UnityRewardVideo",
                       MenuAds=cref(id, "menu_ads"))
        if status_label:
            manager["statusLabel"] = cref(status_label, "Text")
        s.add(id, components=[
            comp("AdsManager", **manager),
            comp("menu_ads", Persistent=True, AdmobInterstitial=INTERSTITIAL_UNIT,
                 AdmobBanner=BANNER_UNIT, UnityAdsId=GAME_ID, menuAd="UnityVideo"),
            comp("InterstitialAdScene", placementId=INTERSTITIAL_PLACEMENT),
            comp("AdsSimulationSettings", availability="ready", result="finished"),
        ])
    return _objects(build)


def ad_view_scene():
    s = Scene()
    s.add("Canvas")
    s.add("AdsStatus", parent="Canvas", components=[comp("Text")])
    s.extend(ads_object(status_label="AdsStatus"))
    s.add("AdTesting", components=[comp("AdTestingScript")])
    s.add("CheckinAds", components=[comp("CheckinAdPackage")])
    s.add("AdsController", components=[comp("adsController"), comp("ShowAds")])
    s.add("RewardResponder", components=[comp("AdsERInGame")])

    def buttons(target, component, ops):
        for op in ops:
            s.add(f"{target}{op}Button", parent="Canvas", components=[
                comp("Button", onClick=[call(target, op, component=component)])])

    buttons("AdTesting", "AdTestingScript",
            ["Unity", "UnityReward", "Chartboost", "Admob", "HeyzapInter", "HeyzapVideo",
             "NextScene"])
    buttons("CheckinAds", "CheckinAdPackage",
            ["ShowUnityAd", "ShowUnityRewardAd", "ShowChartboost", "ShowAdColony", "AdmobAd",
             "ShowHeyzapInter", "ShowHeyzapVedio"])
    buttons("AdsController", "adsController", ["pauseAd", "levelClear", "gameOver", "rewardVideo"])
    buttons("AdsController", "ShowAds", ["showAdds", "showUnityAds"])
    buttons("AdsObject", "AdsManager", ["showUnityTest", "showFbAds", "showTestAds"])
    buttons("AdsObject", "InterstitialAdScene", ["ShowInterstitial", "NextScene"])
    return s
