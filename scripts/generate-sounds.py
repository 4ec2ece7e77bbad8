#!/usr/bin/env python3
"""Writes the placeholder sound clips under assets/audio/: one short 8 kHz mono 8-bit tone per clip
the scenes lay out (a fading sine, each clip on its own pitch), so that the headless build has real
WAV files with real lengths. Run again to regenerate; the output is the same every time."""
import math
import pathlib
import struct
import wave

RATE = 8000
# name: seconds
CLIPS = {
    **{n: 0.25 for n in [
        "pocketed", "hardPocketed", "StrikerPocketed", "StrikerHardPocketed", "puckHit", "puckHitHard",
        "puckHitWall", "puckHitWallHard", "strickerHitWall", "strickerHitWallHard", "strickerHitPuck",
        "luckyShotLanding", "luckyShotCircleFly", "foul", "addPuckToCounter", "puckBackToBoard", "barSwitch",
        "strikerAppear", "btnClick", "popupOpen", "playerWoosh", "roomSwap", "myTurnClip",
        "lineDestroyClip", "coinDestroyClip", "switchActivateClip", "switchDectivateClip",
        "woodenCoinObstacleHitClip", "woodenLineObstacleHitClip", "stickyObstacleHitClip",
        "bouncyObstacleHitClip", "crackLine1", "crackLine2", "crackLine3", "crackLine4", "crackCoin1",
        "crackCoin2", "crackCoin3", "crackCoin4", "matchmakingProfilesWhooshClip", "PlayerJoinClip",
        "ChestCloseClip", "coinBlastClip"]},
    **{n: 0.6 for n in [
        "youWin", "youLose", "queenCoverFail", "MyQueenCoverFail", "queenCoverSuccess", "MyQueenCoverSuccess",
        "deepeingThreeStar", "deepeingTwoStar", "deepeingOneStar", "queenGoal", "MyqueenGoal", "xpLevelup",
        "GoodShot", "GreatShot", "roomUnlock", "RewardShowClip", "AllRewardShowClip", "ChestGrantClip",
        "MatchFoundCLip", "chestOpenClip", "gameEndClip", "gameEndWinClip", "levelUp_NoCoinClip",
        "chestEntryClip", "paymentSuccessfulSfx", "LbRewardSfx", "firecrackersSource"]},
    **{n: 1.0 for n in [
        "tickTickClock", "opponetSearch", "playerSearching", "StrikerMovement", "strikerBoardMove",
        "lobbyBG", "luckyShotBG"]},
}


def main() -> None:
    out = pathlib.Path(__file__).resolve().parent.parent / "assets" / "audio"
    out.mkdir(parents=True, exist_ok=True)
    for index, (name, seconds) in enumerate(sorted(CLIPS.items())):
        frequency = 220 + 20 * index
        frames = int(RATE * seconds)
        samples = bytearray()
        for i in range(frames):
            fade = 1 - i / frames
            value = math.sin(2 * math.pi * frequency * i / RATE) * fade * 0.4
            samples += struct.pack("B", int(128 + 127 * value))
        with wave.open(str(out / f"{name}.wav"), "wb") as file:
            file.setnchannels(1)
            file.setsampwidth(1)
            file.setframerate(RATE)
            file.writeframes(bytes(samples))


if __name__ == "__main__":
    main()
